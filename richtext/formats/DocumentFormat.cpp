/*
 * Converts document values to and from the text forms used by the file format: colours, real and
 * integer numbers, border sides and enum names. It also checks table sizes and whether text can be
 * written as XML. Each reading function returns std::nullopt on malformed input rather than
 * guessing a value, so a reader can refuse the file. Enum names are found by their position in
 * constant tables, so the order of each table must match the numeric values of its enum.
 */
#include "richtext/formats/DocumentFormat.h"

#include <QLocale>

#include <cmath>

namespace rt {

namespace {

// Maps a name to the enum whose value is its index in `names`; e.g. "center" is index 1 of
// kAligns, giving HAlign(1). The comparison is exact and case-sensitive, and a name not in the
// table gives std::nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromName(QStringView name, const QLatin1StringView (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return Enum(i);
    }
    return std::nullopt;
}

// Order follows the enums of Document.h.
constexpr QLatin1StringView kScripts[] = {QLatin1StringView("normal"), QLatin1StringView("subscript"),
                                          QLatin1StringView("superscript")};
constexpr QLatin1StringView kAligns[] = {QLatin1StringView("left"), QLatin1StringView("center"),
                                         QLatin1StringView("right"), QLatin1StringView("justify")};
constexpr QLatin1StringView kValigns[] = {QLatin1StringView("default"), QLatin1StringView("top"),
                                          QLatin1StringView("middle"), QLatin1StringView("bottom")};
constexpr QLatin1StringView kListKinds[] = {
    QLatin1StringView("bullet"),      QLatin1StringView("decimal"),     QLatin1StringView("lower-alpha"),
    QLatin1StringView("upper-alpha"), QLatin1StringView("lower-roman"), QLatin1StringView("upper-roman")};

// Returns -1 for any character that is not a hex digit, so callers can detect failure.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits starting at `from`; -1 when one is not a digit.
int hexValue(QStringView text, qsizetype from, int digits)
{
    // Digits are accumulated most significant first: "1f" gives 1 * 16 + 15 = 31. The caller must
    // make sure `digits` characters exist from `from` onwards.
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexDigit(text.at(from + i));
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QString DocumentFormat::versionString()
{
    return QString::number(majorVersion) + QLatin1Char('.') + QString::number(minorVersion);
}

bool DocumentFormat::tableSizeAllowed(qint64 rows, qint64 cols)
{
    // Because && short-circuits, the product is only formed once both sides are within their
    // limits, so it stays small. Example: 2000 x 64 passes each side's limit, but 128000 cells
    // exceed maxTableCells and the table is refused.
    return rows >= 1 && cols >= 1 && rows <= maxTableRows && cols <= maxTableColumns &&
           rows * cols <= maxTableCells;
}

QString DocumentFormat::colorToString(const QColor& color)
{
    // An invalid colour is written as "none", which colorFromString reads back as an invalid
    // QColor.
    if (!color.isValid())
        return QStringLiteral("none");
    // Colours in other specs, such as HSV, are converted to their RGB value first.
    const QRgba64 c = color.spec() == QColor::Rgb ? color.rgba64() : color.toRgb().rgba64();
    // A 16-bit channel that is a multiple of 257 came from an 8-bit value (0xff * 257 = 0xffff),
    // so two digits are enough; e.g. 65535 and 32896 become "ff" and "80". If any one channel is
    // not such a multiple, all channels use four digits.
    const bool eightBit =
        c.red() % 257 == 0 && c.green() % 257 == 0 && c.blue() % 257 == 0 && c.alpha() % 257 == 0;
    const int width = eightBit ? 2 : 4;
    const int divisor = eightBit ? 257 : 1;
    QString out = QStringLiteral("#");
    auto add = [&](quint16 channel) {
        out += QStringLiteral("%1").arg(channel / divisor, width, 16, QLatin1Char('0'));
    };
    // Alpha is written only when the colour is not fully opaque: opaque red gives "#ff0000", and
    // red with alpha 128 gives "#80ff0000".
    if (c.alpha() != 0xffff)
        add(c.alpha());
    add(c.red());
    add(c.green());
    add(c.blue());
    return out;
}

std::optional<QColor> DocumentFormat::colorFromString(QStringView text)
{
    if (text == u"none")
        return QColor();
    if (text.isEmpty() || text.front() != u'#')
        return std::nullopt;
    const qsizetype digits = text.size() - 1;
    // The digit count selects the layout: 6 means rgb and 8 means argb with two digits each; 12
    // and 16 mean the same with four digits each. Any other count, e.g. "#fff" with 3 digits, is
    // refused.
    const bool hasAlpha = digits == 8 || digits == 16;
    const int width = (digits == 6 || digits == 8) ? 2 : (digits == 12 || digits == 16) ? 4 : 0;
    if (width == 0)
        return std::nullopt;
    // Index 0 holds alpha and starts fully opaque for the chosen width. Without alpha digits the
    // loop starts at 1, so this default stays in place.
    int channels[4] = {width == 2 ? 255 : 65535, 0, 0, 0}; // alpha, red, green, blue
    qsizetype pos = 1;
    for (int i = hasAlpha ? 0 : 1; i < 4; ++i, pos += width) {
        channels[i] = hexValue(text, pos, width);
        if (channels[i] < 0)
            return std::nullopt;
    }
    // Two-digit channels are scaled to the 16-bit range: 0x80 becomes 32896, which colorToString
    // writes back as "80".
    const int scale = width == 2 ? 257 : 1;
    return QColor::fromRgba64(quint16(channels[1] * scale), quint16(channels[2] * scale),
                              quint16(channels[3] * scale), quint16(channels[0] * scale));
}

QString DocumentFormat::numberToString(double value)
{
    // This gives the shortest text that reads back to the same double: 0.75 gives "0.75" and 12.0
    // gives "12". Large or small values may use an exponent such as "1e+20", which
    // numberFromString accepts.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> DocumentFormat::numberFromString(QStringView text)
{
    // Only plain decimal notation; no "inf", "nan" or hexadecimal forms.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The whitelist refuses blanks, commas, "inf" and "nan" before any parsing takes place;
        // e.g. "1,5" and " 2" are refused.
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    // The C locale always uses '.' as the decimal point. Text made only of allowed characters can
    // still be malformed, e.g. "1-2" or ".", and then ok is false.
    const double value = QLocale::c().toDouble(text, &ok);
    // A value too large for a double, such as "1e999", is refused by one of these two tests.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> DocumentFormat::integerFromString(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Only a leading minus is allowed, so "+3", "3.0" and " 3" are refused. Empty text passes
        // the loop but fails toInt, and so does a value that overflows int, such as "99999999999".
        if (!((u >= u'0' && u <= u'9') || (i == 0 && u == u'-')))
            return std::nullopt;
    }
    bool ok = false;
    const int value = QLocale::c().toInt(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString DocumentFormat::borderToString(const BorderSide& side)
{
    return numberToString(side.widthPt) + QLatin1Char(' ') + colorToString(side.color);
}

std::optional<BorderSide> DocumentFormat::borderFromString(QStringView text)
{
    // The text is split at the first blank: "0.75 #000000" gives "0.75" and "#000000". A second
    // blank stays in the colour part, and colorFromString then refuses it.
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return std::nullopt;
    const auto width = numberFromString(text.left(blank));
    const auto color = colorFromString(text.mid(blank + 1));
    if (!width || !color)
        return std::nullopt;
    return BorderSide{*width, *color};
}

QLatin1StringView DocumentFormat::scriptName(ScriptPosition value)
{
    // The enum value is used directly as the table index, so it must be one of the enum's values,
    // listed in table order.
    return kScripts[int(value)];
}

QLatin1StringView DocumentFormat::alignName(HAlign value)
{
    return kAligns[int(value)];
}

QLatin1StringView DocumentFormat::valignName(VAlign value)
{
    return kValigns[int(value)];
}

QLatin1StringView DocumentFormat::listKindName(ListKind value)
{
    return kListKinds[int(value)];
}

std::optional<ScriptPosition> DocumentFormat::scriptFromName(QStringView name)
{
    return enumFromName<ScriptPosition>(name, kScripts);
}

std::optional<HAlign> DocumentFormat::alignFromName(QStringView name)
{
    return enumFromName<HAlign>(name, kAligns);
}

std::optional<VAlign> DocumentFormat::valignFromName(QStringView name)
{
    return enumFromName<VAlign>(name, kValigns);
}

std::optional<ListKind> DocumentFormat::listKindFromName(QStringView name)
{
    return enumFromName<ListKind>(name, kListKinds);
}

bool DocumentFormat::isXmlChar(QStringView text, qsizetype index, int* width)
{
    *width = 1;
    const char16_t u = text.at(index).unicode();
    // Control characters below 0x20 other than tab are refused here. Newline and carriage return
    // also return false here; isXmlText accepts them separately.
    if (u < 0x20)
        return u == u'\t';
    // A high surrogate followed by a low one is a single character with width 2, e.g. the pair
    // D83D DE00. A high surrogate at the end of the text or before anything else is refused.
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (index + 1 < text.size() && QChar::isLowSurrogate(text.at(index + 1).unicode())) {
            *width = 2;
            return true;
        }
        return false;
    }
    // A low surrogate without a high one before it is refused.
    if (u >= 0xDC00 && u <= 0xDFFF)
        return false;
    // U+FFFE and U+FFFF are not XML characters; every other unit from 0x20 upward is accepted.
    return u != 0xFFFE && u != 0xFFFF;
}

bool DocumentFormat::isXmlText(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        int width = 1;
        const char16_t u = text.at(i).unicode();
        // The index advances by `width`, so the low half of a valid pair is never tested on its
        // own.
        if (!isXmlChar(text, i, &width) && u != u'\n' && u != u'\r')
            return false;
        i += width;
    }
    return true;
}

} // namespace rt
