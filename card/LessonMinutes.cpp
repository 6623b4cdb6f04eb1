#include "LessonMinutes.h"

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0);
}

// Hyphen, non-breaking hyphen, figure, en and em dashes, horizontal bar,
// minus sign: whatever a teacher or a word processor puts between "3" and "5".
bool isDash(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
        return true;
    default:
        return false;
    }
}

void skipBlanks(QStringView t, qsizetype& i)
{
    while (i < t.size() && isBlank(t[i]))
        ++i;
}

// The number starting at `i` (a digit), in tenths, capped; `i` ends after it.
int readNumber(QStringView t, qsizetype& i)
{
    constexpr qint64 cap = qint64(LessonMinutes::kMaxMinutes) * 10;
    qint64 whole = 0;
    while (i < t.size() && isDigit(t[i])) {
        whole = std::min<qint64>(whole * 10 + t[i].digitValue(), cap);
        ++i;
    }
    int tenths = 0;
    // "5,5" and "5.5"; "5, 6" is a list, not a fraction.
    if (i + 1 < t.size() && (t[i] == QLatin1Char(',') || t[i] == QLatin1Char('.')) && isDigit(t[i + 1])) {
        ++i;
        const int first = t[i].digitValue();
        ++i;
        const int second = i < t.size() && isDigit(t[i]) ? t[i].digitValue() : 0;
        tenths = first + (second >= 5 ? 1 : 0);
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    return int(std::min<qint64>(whole * 10 + tenths, cap));
}

} // namespace

LessonMinutes LessonMinutes::parse(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && !isDigit(text[i]))
        ++i;
    if (i == text.size()) {
        const bool blank = std::all_of(text.begin(), text.end(), isBlank);
        return {blank ? Kind::Empty : Kind::Unreadable, 0};
    }
    int value = readNumber(text, i);
    // A range counts its upper end: "3–5", "3 - 5", "3 до 5". A dash with
    // nothing after it ("5–") leaves the first number.
    qsizetype j = i;
    skipBlanks(text, j);
    bool range = false;
    if (j < text.size() && isDash(text[j])) {
        while (j < text.size() && isDash(text[j]))
            ++j;
        range = true;
    } else if (text.mid(j, 2).compare(u"до", Qt::CaseInsensitive) == 0) {
        j += 2;
        range = true;
    }
    if (range) {
        skipBlanks(text, j);
        if (j < text.size() && isDigit(text[j]))
            value = std::max(value, readNumber(text, j));
    }
    return {Kind::Read, value};
}

QString LessonMinutes::format(int tenths)
{
    const int sign = tenths < 0 ? -1 : 1;
    const int a = tenths * sign;
    QString out = QString::number(a / 10);
    if (a % 10 != 0)
        out += QLatin1Char(',') + QString::number(a % 10);
    return sign < 0 ? QLatin1Char('-') + out : out;
}
