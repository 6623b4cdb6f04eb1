/*
 * Finds where Russian and English words may break, using libhyphen pattern dictionaries. The
 * constructor reads each pattern file, decodes it by the charset named on its first line, gives it
 * the script most of its letters are in, and keeps one dictionary per script. points() cuts text
 * into candidate words, picks the dictionary of each word's script and asks wordPoints().
 * wordPoints() encodes the lowercased word for libhyphen, maps byte breaks back to character
 * offsets and caches the result per language under that language's mutex. hyphenated() and
 * hyphenate() turn the offsets into soft hyphens in a string or a QTextDocument, and shownText()
 * turns them back into what a line shows.
 */
#include "richtext/layout/Hyphenator.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace rt {

namespace {

// Pattern files are a few hundred kilobytes; anything far larger is not one.
constexpr qint64 kMaxPatternBytes = qint64(8) * 1024 * 1024;
// Fewer letters on either side of a break are not broken off (Russian and
// English typesetting alike); the patterns may ask for more.
constexpr int kMinLeft = 2;
constexpr int kMinRight = 2;
constexpr int kMaxWordLength = 60; // longer "words" are not words
// Each language's cache is emptied in one go once it holds this many words, so its memory stays
// bounded.
constexpr int kMaxCachedWords = 200000;

// None stands for an empty word, a word that mixes scripts, or one with a character in neither
// range; no loaded language has it.
enum class Script { None, Cyrillic, Latin };

bool isCyrillic(QChar c)
{
    // Only the basic Cyrillic block, U+0400 to U+04FF.
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

bool isLatin(QChar c)
{
    // Everything below U+0250: ASCII, Latin-1 and Latin Extended-A and B. Non-letters pass too,
    // but points() only hands over words made of letters.
    return c.unicode() < 0x0250;
}

// A word gets a script only when every character has that same one: "tаble" with a Cyrillic "а" in
// it gives None, and so does an empty word.
Script scriptOf(QStringView word)
{
    Script script = Script::None;
    for (QChar c : word) {
        const Script s = isCyrillic(c) ? Script::Cyrillic : isLatin(c) ? Script::Latin : Script::None;
        if (s == Script::None || (script != Script::None && s != script))
            return Script::None;
        script = s;
    }
    return script;
}

// The name Qt knows a libhyphen character set by.
QByteArray codecName(QByteArray name)
{
    name = name.trimmed();
    const QByteArray upper = name.toUpper();
    if (upper.startsWith("ISO8859-"))
        return "ISO-8859-" + name.mid(8);
    if (upper == "MICROSOFT-CP1251" || upper == "CP1251")
        return "windows-1251";
    return name;
}

} // namespace

// One loaded pattern file. The destructor frees the libhyphen dictionary, and the mutex makes the
// struct non-copyable, so languages are held through unique_ptr.
struct Hyphenator::Language
{
    HyphenDict* dict = nullptr;
    Script script = Script::None;
    // utf8 files are encoded by hand in wordPoints; every other charset goes through the encoder,
    // which is set only for them.
    bool utf8 = false;
    std::optional<QStringEncoder> encoder;

    QMutex mutex; // the encoder and the cache
    // Lowercased word to its break offsets in characters; a word with no breaks is cached too, as
    // an empty list.
    QHash<QString, QList<int>> cache;

    ~Language()
    {
        if (dict)
            hnj_hyphen_free(dict);
    }
};

// Files are read in the order given. A file is dropped when it is missing, too large, unreadable,
// in a charset Qt cannot convert, holds no Cyrillic or Latin letters, repeats an already loaded
// script, or libhyphen cannot load it.
Hyphenator::Hyphenator(const QStringList& patternFiles)
{
    for (const QString& path : patternFiles) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kMaxPatternBytes)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        // The first line of a libhyphen pattern file names its character set; the patterns follow
        // it.
        const qsizetype firstEnd = data.indexOf('\n');
        const QByteArray charset = codecName(data.left(firstEnd < 0 ? data.size() : firstEnd));
        auto language = std::make_unique<Language>();
        language->utf8 = charset.toUpper() == "UTF-8";
        QString text;
        if (language->utf8) {
            text = QString::fromUtf8(data);
        } else {
            QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
            // Only the encoder is kept, for wordPoints; the decoder serves just the script count
            // below.
            language->encoder.emplace(charset.constData(), QStringConverter::Flag::Stateless);
            if (!decoder.isValid() || !language->encoder->isValid())
                continue;
            text = decoder(data);
        }
        // The script the patterns are for: the one most of their letters are in.
        qsizetype cyrillic = 0, latin = 0;
        // Letters are counted after the charset line; with no newline at all, firstEnd + 1 is 0
        // and the whole text is counted.
        for (QChar c : std::as_const(text).mid(firstEnd + 1)) {
            if (!c.isLetter())
                continue;
            if (isCyrillic(c))
                ++cyrillic;
            else if (isLatin(c))
                ++latin;
        }
        if (cyrillic == 0 && latin == 0)
            continue;
        // A tie goes to Latin.
        language->script = cyrillic > latin ? Script::Cyrillic : Script::Latin;
        if (std::any_of(m_languages.begin(), m_languages.end(),
                        [&](const auto& l) { return l->script == language->script; }))
            continue; // the first file of a script wins
        file.close();
        // libhyphen reads the file again by itself, from its path in the local file-name encoding.
        language->dict = hnj_hyphen_load(QFile::encodeName(path).constData());
        if (!language->dict)
            continue;
        m_languages.push_back(std::move(language));
    }
}

Hyphenator::~Hyphenator() = default;

// For each name, hyphen/ locations are searched before myspell/dicts/ across every generic data
// folder, and the first hit is taken. A name found nowhere is left out, so the list holds zero to
// two files.
QStringList Hyphenator::systemPatternFiles()
{
    QStringList files;
    for (const char* name : {"hyph_ru_RU.dic", "hyph_en_US.dic"}) {
        const QString file = QString::fromLatin1(name);
        QStringList candidates =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("hyphen/") + file);
        candidates += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("myspell/dicts/") + file);
        if (!candidates.isEmpty())
            files.append(candidates.constFirst());
    }
    return files;
}

// A function-local static: it is built on the first call, once even when threads call together,
// and every caller shares that one instance.
std::shared_ptr<const Hyphenator> Hyphenator::system()
{
    static const std::shared_ptr<const Hyphenator> instance =
        std::make_shared<const Hyphenator>(systemPatternFiles());
    return instance;
}

// Returns character offsets inside `word` after which a break may fall; a word that cannot be
// encoded, or that libhyphen rejects, gets an empty list, which is cached like any other.
QList<int> Hyphenator::wordPoints(QStringView word, const Language& language) const
{
    // The cache and the encoder change under a const interface; the language's mutex guards both
    // for the rest of the call.
    auto& lang = const_cast<Language&>(language);
    // The key is the lowercased word, so "Слово" and "слово" share one entry.
    const QString lower = word.toString().toLower();
    QMutexLocker lock(&lang.mutex);
    if (const auto it = lang.cache.constFind(lower); it != lang.cache.constEnd())
        return *it;

    QByteArray bytes;
    // UTF-8: the letters up to the end of each byte that ends a letter, -1
    // inside a letter.
    std::vector<int> charAfterByte;
    // Each character is encoded alone so its last byte can be marked: "да" gives bytes D0 B4 D0 B0
    // and charAfterByte -1, 1, -1, 2.
    if (lang.utf8) {
        bytes.reserve(lower.size() * 2);
        for (qsizetype i = 0; i < lower.size(); ++i) {
            bytes += QStringView(lower).mid(i, 1).toUtf8();
            charAfterByte.resize(std::size_t(bytes.size()), -1);
            charAfterByte.back() = int(i) + 1;
        }
    } else {
        bytes = (*lang.encoder)(lower);
        // A character outside the charset sets the error, or encodes to other than one byte; a
        // fresh encoder replaces the one whose error is now set, and the word gets no points.
        if (lang.encoder->hasError() || bytes.size() != lower.size()) {
            lang.encoder.emplace(lang.encoder->name(), QStringConverter::Flag::Stateless);
            bytes.clear();
        }
    }

    QList<int> points;
    if (!bytes.isEmpty()) {
        // libhyphen writes one digit per byte into this buffer and needs five bytes beyond the
        // word.
        std::vector<char> hyphens(std::size_t(bytes.size()) + 5, '0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        // The same minimum margins apply to plain words and to compound parts; libhyphen returns 0
        // on success.
        if (hnj_hyphen_hyphenate3(lang.dict, bytes.constData(), int(bytes.size()), hyphens.data(), nullptr,
                                  &rep, &pos, &cut, kMinLeft, kMinRight, kMinLeft, kMinRight) == 0) {
            // The last byte is skipped: a break after the word's end is no break.
            for (qsizetype b = 0; b + 1 < bytes.size(); ++b) {
                // An odd digit after byte b marks a break there; a replacement entry means a break
                // that changes the spelling, which a soft hyphen cannot show.
                if (!(hyphens[std::size_t(b)] & 1) || (rep && rep[b]))
                    continue; // no break, or one that changes the letters
                const int after = lang.utf8 ? charAfterByte[std::size_t(b)] : int(b) + 1;
                // After 2 letters is the earliest allowed break; in a 6-letter word, after 4 is
                // the latest. A break inside a multibyte letter maps to -1 and is dropped, and
                // equal offsets in a row are kept once.
                if (after > 0 && after >= kMinLeft && after <= lower.size() - kMinRight &&
                    (points.isEmpty() || points.constLast() != after))
                    points.append(after);
            }
        }
        // libhyphen allocates these arrays with malloc, one rep entry per byte, so they go back
        // through std::free.
        if (rep) {
            for (qsizetype b = 0; b < bytes.size(); ++b)
                std::free(rep[b]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cut);
    }
    if (lang.cache.size() >= kMaxCachedWords)
        lang.cache.clear();
    lang.cache.insert(lower, points);
    return points;
}

// Offsets are in `text` and ascending, since words are scanned left to right and each word's
// points ascend.
QList<int> Hyphenator::points(QStringView text) const
{
    QList<int> out;
    if (m_languages.empty())
        return out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Letters, marks and soft hyphens make up words; everything else separates them.
        if (!text[i].isLetter() && !text[i].isMark() && text[i] != QChar(kSoftHyphen)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool plain = true;
        // lower stays false for a word written all in capitals, which is how abbreviations are
        // left unbroken.
        bool lower = false;
        while (end < n && (text[end].isLetter() || text[end].isMark() || text[end] == QChar(kSoftHyphen))) {
            if (!text[end].isLetter())
                plain = false; // stress marks and the writer's own soft hyphens are kept as they are
            else if (text[end].isLower())
                lower = true;
            ++end;
        }
        // A digit touching either end, as in "5кг", keeps the word whole.
        const bool digitBeside = (i > 0 && text[i - 1].isDigit()) || (end < n && text[end].isDigit());
        const QStringView word = text.mid(i, end - i);
        // Four letters at least, since each side of a break keeps two.
        if (plain && lower && !digitBeside && word.size() >= kMinLeft + kMinRight &&
            word.size() <= kMaxWordLength) {
            const Script script = scriptOf(word);
            // The first language whose script matches is asked; a word with Script::None matches
            // none.
            for (const auto& language : m_languages) {
                if (language->script != script)
                    continue;
                for (int p : wordPoints(word, *language))
                    out.append(int(i) + p);
                break;
            }
        }
        i = end;
    }
    return out;
}

// Points 2 and 5 in "abcdefg" give "ab", soft hyphen, "cde", soft hyphen, "fg".
QString Hyphenator::hyphenated(QStringView text) const
{
    const QList<int> at = points(text);
    if (at.isEmpty())
        return text.toString();
    QString out;
    out.reserve(text.size() + at.size());
    int from = 0;
    for (int p : at) {
        out += text.mid(from, p - from);
        out += QChar(kSoftHyphen);
        from = p;
    }
    out += text.mid(from);
    return out;
}

// Returns an empty list, and leaves the document untouched, when `doc` is null or no patterns are
// loaded.
std::vector<int> Hyphenator::hyphenate(QTextDocument* doc) const
{
    std::vector<int> placed;
    if (!doc || m_languages.empty())
        return placed;
    // No layout while the soft hyphens go in: once, afterwards.
    const QSizeF page = doc->pageSize();
    // A zero page size keeps the document from laying out after each insertion.
    doc->setPageSize(QSizeF(0, 0));
    QTextCursor cursor(doc);
    bool editing = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QList<int> at = points(block.text());
        if (at.isEmpty())
            continue;
        // The edit block opens only once some block gets a soft hyphen, so a document without
        // points gets no empty undo step.
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        const int start = block.position();
        // From the end, so that the points ahead keep their offsets; the
        // cursor's format is that of the letter before it.
        for (auto it = at.crbegin(); it != at.crend(); ++it) {
            cursor.setPosition(start + *it);
            cursor.insertText(QString(QChar(kSoftHyphen)));
        }
        for (qsizetype k = 0; k < at.size(); ++k)
            placed.push_back(start + at[k] + int(k));
    }
    if (editing)
        cursor.endEditBlock();
    // Restoring the page size lets the document lay out once, with every soft hyphen in place.
    doc->setPageSize(page);
    return placed;
}

QString Hyphenator::withoutSoftHyphens(QString text)
{
    text.remove(QChar(kSoftHyphen));
    return text;
}

// A line ending in a soft hyphen broke there, so its shown text ends with "-" in place of the soft
// hyphen; any soft hyphens inside the line are dropped.
QString Hyphenator::shownText(const QTextBlock& block, const QTextLine& line)
{
    QString text = block.text().mid(line.textStart(), line.textLength());
    const bool broken = text.endsWith(QChar(kSoftHyphen));
    text = withoutSoftHyphens(std::move(text));
    if (broken)
        text += QLatin1Char('-');
    return text;
}

} // namespace rt
