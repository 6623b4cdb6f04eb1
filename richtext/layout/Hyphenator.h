#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextLine;

namespace rt {

// Where words may break across lines: the hyphenation points of Russian and
// English words, from the libhyphen patterns the system ships
// (hyph_ru_RU.dic, hyph_en_US.dic).
//
// The points only ever reach the text handed to a layout, as soft hyphens
// (U+00AD): Qt's line breaking breaks there and draws a hyphen at the line's
// end, and, when even one syllable does not fit, still breaks between
// letters. Documents, files, search, the clipboard and spelling never see
// them.
//
// Without patterns (none installed, or unreadable) there are no points and
// words break as they would without hyphenation. Thread-safe.
class Hyphenator
{
public:
    static constexpr char16_t kSoftHyphen = 0x00AD;

    // Loads the pattern files given; a file that is missing, too large or
    // not a pattern file is skipped. The language of a file is the script
    // of its letters: Cyrillic or Latin.
    explicit Hyphenator(const QStringList& patternFiles);
    ~Hyphenator();
    Hyphenator(const Hyphenator&) = delete;
    Hyphenator& operator=(const Hyphenator&) = delete;

    // The system's patterns, looked up once in the data folders
    // ("hyphen/" below each of them, and "myspell/dicts/") and shared by
    // every layout of the program.
    static std::shared_ptr<const Hyphenator> system();
    // The pattern files the system has for Russian and English, in that order.
    static QStringList systemPatternFiles();

    bool isEmpty() const { return m_languages.empty(); }

    // Offsets in `text`, ascending, before which a soft hyphen may stand.
    // Words in capitals (abbreviations), words with marks, digits next to
    // them or soft hyphens of their own, and words mixing scripts get none.
    QList<int> points(QStringView text) const;
    // `text` with a soft hyphen at each point.
    QString hyphenated(QStringView text) const;

    // Puts a soft hyphen at every point of every block of `doc` (table
    // cells included), each in the format of the letter before it; returns
    // the positions the soft hyphens took in the changed document,
    // ascending.
    std::vector<int> hyphenate(QTextDocument* doc) const;

    static QString withoutSoftHyphens(QString text);
    // The text a laid-out line of `block` shows: no soft hyphens, and "-" at
    // its end when the line breaks at one.
    static QString shownText(const QTextBlock& block, const QTextLine& line);

private:
    struct Language;

    QList<int> wordPoints(QStringView word, const Language& language) const;

    std::vector<std::unique_ptr<Language>> m_languages;
};

} // namespace rt
