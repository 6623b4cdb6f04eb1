#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace rt {

// One word of a text that spelling looks at: its place in the text (in
// UTF-16 units, accents and soft hyphens included) and the word as written.
struct SpellWord
{
    int start = 0;
    int length = 0;
    QString text;

    int end() const { return start + length; }
    friend bool operator==(const SpellWord&, const SpellWord&) = default;
};

// How spelling cuts text into words and which words it leaves alone.
//
// Words follow the Unicode word boundaries; words joined by a hyphen
// ("кто-то", "северо-западный") stay one word, as do English words with an
// apostrophe ("don't"). Numbers, words with digits, single letters, web
// addresses and e-mail addresses are never checked.
class SpellWords
{
public:
    // The words of `text` that need checking, in order.
    static QList<SpellWord> split(QStringView text);

    // The word that holds `offset` (a caret touching either end counts), or
    // an empty word (length 0) when there is none there.
    static SpellWord wordAt(QStringView text, int offset);

    // The form that dictionaries see: stress marks and soft hyphens removed,
    // typographic apostrophes and hyphens made plain.
    static QString normalized(QStringView word);

    // Whether a word, as `split` returns it, is checked at all.
    static bool isCheckable(QStringView word);
};

} // namespace rt
