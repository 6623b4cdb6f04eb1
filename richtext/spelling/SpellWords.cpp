/*
 * Cuts a text into the words that spelling checks, and prepares each one for dictionary lookup.
 * split first collects Unicode word items with QTextBoundaryFinder and drops items with no letter.
 * It then joins items separated by a single hyphen, and drops words that overlap a web or mail
 * address found by addressSpans or that isCheckable rejects. wordAt reruns split and picks the
 * word around an offset. normalized rewrites typographic marks into the plain form dictionaries
 * hold. Offsets are UTF-16 units of the given text.
 */
#include "richtext/spelling/SpellWords.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace rt {

namespace {

// True for the plain hyphen-minus and the two typographic hyphens that normalized also turns into
// '-'.
bool isHyphen(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2011);
}

// False for an empty view and for runs made only of punctuation, spaces or digits.
bool hasLetter(QStringView text)
{
    for (QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// A half-open range [start, end) of UTF-16 offsets into the text being split.
struct Span
{
    int start;
    int end;
};

// Web and mail addresses: their parts are not words of the language.
QList<Span> addressSpans(QStringView text)
{
    QList<Span> spans;
    // Cheap substring tests come first, so the regular expressions run only on text that could
    // hold an address; plain prose returns an empty list at once.
    const bool maybeUrl = text.contains(QLatin1String("://")) ||
                          text.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
                          text.contains(QLatin1String("mailto:"), Qt::CaseInsensitive);
    const bool maybeMail = text.contains(QLatin1Char('@'));
    if (!maybeUrl && !maybeMail)
        return spans;
    // One compiled pattern per thread: matching a shared pattern from several
    // threads is not promised to be safe.
    thread_local const QRegularExpression url(
        QStringLiteral(R"((?:\b[a-z][a-z0-9+.\-]*://|\bwww\.|\bmailto:)\S+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    thread_local const QRegularExpression mail(QStringLiteral(R"([\w.%+\-]+@[\w\-]+(?:\.[\w\-]+)+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Each pattern runs only if its own cheap test passed. Spans of both patterns may overlap;
    // overlaps() only asks whether any span touches a word.
    for (const QRegularExpression* re : {&url, &mail}) {
        if ((re == &url && !maybeUrl) || (re == &mail && !maybeMail))
            continue;
        auto it = re->globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            spans.append({int(m.capturedStart()), int(m.capturedEnd())});
        }
    }
    return spans;
}

// A half-open overlap test: word [3,7) and address [7,20) do not overlap, but [3,8) and [7,20) do.
// It is linear in the number of spans.
bool overlaps(const QList<Span>& spans, int start, int end)
{
    for (const Span& s : spans) {
        if (start < s.end && s.start < end)
            return true;
    }
    return false;
}

} // namespace

QList<SpellWord> SpellWords::split(QStringView text)
{
    QList<SpellWord> words;
    if (text.isEmpty())
        return words;

    // Word items as the Unicode rules find them (apostrophes inside a word
    // and combining marks stay in it).
    QList<Span> items;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), text.size());
    int start = -1;
    // The loop records the position of each StartOfItem and closes the item at the next boundary
    // marked EndOfItem, so blanks and punctuation never become items. toNextBoundary returns -1
    // past the end, which ends the loop.
    for (;;) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            start = int(finder.position());
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        // start >= 0 keeps an item end with no recorded start from producing a span.
        if ((finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) && start >= 0) {
            items.append({start, int(next)});
            start = -1;
        }
    }

    const QList<Span> addresses = addressSpans(text);
    for (qsizetype i = 0; i < items.size(); ++i) {
        Span word = items.at(i);
        // Letterless items are skipped before joining, so a number never starts a hyphenated word.
        if (!hasLetter(text.mid(word.start, word.end - word.start)))
            continue;
        // "кто-то", "северо-западный": one word across single hyphens.
        while (i + 1 < items.size() && items.at(i + 1).start == word.end + 1 && isHyphen(text.at(word.end)) &&
               hasLetter(text.mid(items.at(i + 1).start, items.at(i + 1).end - items.at(i + 1).start))) {
            // Joining needs the next item to start exactly one unit after the word, that unit to
            // be a hyphen, and the next item to hold a letter. Example: "северо-западный" gives
            // items [0,6) and [7,15), and text.at(6) is '-', so the word becomes [0,15) and i
            // skips the consumed item.
            word.end = items.at(i + 1).end;
            ++i;
        }
        // Tested after joining, so a hyphenated word that touches an address is dropped whole.
        if (overlaps(addresses, word.start, word.end))
            continue;
        const QStringView w = text.mid(word.start, word.end - word.start);
        // The word is tested as written, before normalized, so a digit or a single letter drops
        // it.
        if (!isCheckable(w))
            continue;
        // The stored text is the word as written, not its normalized form.
        words.append({word.start, word.end - word.start, w.toString()});
    }
    return words;
}

SpellWord SpellWords::wordAt(QStringView text, int offset)
{
    // Splits the whole text on every call.
    const QList<SpellWord> words = split(text);
    for (const SpellWord& w : words) {
        // Both ends are inclusive, so a caret just after the last letter still finds the word;
        // where two words touch, the earlier one wins.
        if (w.start <= offset && offset <= w.end())
            return w;
    }
    // A default SpellWord: start 0, length 0, empty text.
    return {};
}

QString SpellWords::normalized(QStringView word)
{
    // The first pass only scans; a word with none of these units is returned as a plain copy
    // without building a new string.
    bool plain = true;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if ((u >= 0x0300 && u <= 0x036F) || u == 0x00AD || u == 0x2019 || u == 0x02BC || u == 0x2010 ||
            u == 0x2011) {
            plain = false;
            break;
        }
    }
    if (plain)
        return word.toString();

    QString out;
    out.reserve(word.size());
    bool combining = false;
    for (QChar c : word) {
        // Example: "до́м" with a stress mark after "о" drops the mark and becomes "дом", and since
        // no other combining mark stays, no NFC pass follows.
        switch (c.unicode()) {
        case 0x0301: // stress marks
        case 0x0300:
        case 0x00AD: // soft hyphen
            break;
        case 0x2019:
        case 0x02BC:
            out.append(QLatin1Char('\''));
            break;
        case 0x2010:
        case 0x2011:
            out.append(QLatin1Char('-'));
            break;
        default:
            // Any combining mark other than the two dropped stress marks is kept and flags the
            // result for composition.
            combining = combining || (c.unicode() >= 0x0300 && c.unicode() <= 0x036F);
            out.append(c);
        }
    }
    // A letter typed as a base and a mark ("е" + diaeresis) is looked up in
    // its composed form, the one dictionaries hold.
    return combining ? out.normalized(QString::NormalizationForm_C) : out;
}

bool SpellWords::isCheckable(QStringView word)
{
    int letters = 0;
    for (QChar c : word) {
        // Any digit or numeric character, or an underscore, rejects the word outright, as with
        // "abc2" or "snake_case".
        if (c.isDigit() || c.isNumber() || c == QLatin1Char('_'))
            return false;
        if (c.isLetter())
            ++letters;
    }
    // Only letters are counted, so one-letter words fail and "ok" passes.
    return letters >= 2;
}

} // namespace rt
