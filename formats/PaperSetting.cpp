/*
 * Moves page settings between TPaperSetting and the text of a "PaperSet.ini" entry through
 * IniFile, and converts margins and paper names between text and numbers. read() looks up each key
 * in section "paper" and falls back key by key to fileDefaults(). write() builds the entry from
 * empty text one key at a time, then encodes it. marginText() and parseMargin() use a decimal
 * comma on the text side, and paperSize() and formatName() map both ways through the same
 * nine-entry table.
 */
#include "PaperSetting.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <utility>

namespace {

const QString kLandscape = QStringLiteral("Landscape");

// Keys of "PaperSet.ini" in the order they are written.
const QString kOrientation = QStringLiteral("orientation");
const QString kFormat = QStringLiteral("format");
const QString kMarginLeft = QStringLiteral("MarginLeft");
const QString kMarginTop = QStringLiteral("MarginTop");
const QString kMarginRight = QStringLiteral("MarginRight");
const QString kMarginBottom = QStringLiteral("MarginBottom");
const QString kNumbers = QStringLiteral("NoVisibleNumberPage");

// The nine paper names the entry may hold; a name outside this table has no page size, and a size
// outside it has no name.
const std::array<std::pair<const char*, QPageSize::PageSizeId>, 9> kPapers = {{
    {"A0", QPageSize::A0},
    {"A1", QPageSize::A1},
    {"A2", QPageSize::A2},
    {"A3", QPageSize::A3},
    {"A4", QPageSize::A4},
    {"A5", QPageSize::A5},
    {"A6", QPageSize::A6},
    {"Letter", QPageSize::Letter},
    {"Legal", QPageSize::Legal},
}};

// The default sets differ only in whether page numbers show. Margins are stored as centimetre text
// with a decimal comma, as marginText() writes them.
TPaperSetting baseDefaults(bool numbers)
{
    TPaperSetting s;
    s.OrientationPaper = kLandscape;
    s.PaperFormat = QStringLiteral("A4");
    s.PMarginLeft = QStringLiteral("0,21");
    s.PMarginRight = QStringLiteral("0,21");
    s.PMarginTop = QStringLiteral("1");
    s.PMarginBottom = QStringLiteral("1");
    s.NumPageNoVisible = numbers;
    return s;
}

} // namespace

TPaperSetting TPaperSetting::startupDefaults()
{
    return baseDefaults(true);
}

TPaperSetting TPaperSetting::newCardDefaults()
{
    return baseDefaults(false);
}

// Same values as newCardDefaults(), so a file without the numbers key reads with page numbers
// hidden.
TPaperSetting TPaperSetting::fileDefaults()
{
    return baseDefaults(false);
}

TPaperSetting PaperSetting::read(const QByteArray& iniBytes)
{
    const QString text = TextCodec::decode(iniBytes);
    const QString section = QString::fromLatin1(kSection);
    const TPaperSetting defaults = TPaperSetting::fileDefaults();
    // A key that is present keeps its text even when it is empty or not a valid value; only an
    // absent key takes the default.
    const auto value = [&](const QString& key, const QString& fallback) {
        bool found = false;
        const QString v = IniFile::lookup(text, section, key, &found);
        return found ? v : fallback;
    };
    TPaperSetting s;
    s.OrientationPaper = value(kOrientation, defaults.OrientationPaper);
    s.PaperFormat = value(kFormat, defaults.PaperFormat);
    s.PMarginLeft = value(kMarginLeft, defaults.PMarginLeft);
    s.PMarginTop = value(kMarginTop, defaults.PMarginTop);
    s.PMarginRight = value(kMarginRight, defaults.PMarginRight);
    s.PMarginBottom = value(kMarginBottom, defaults.PMarginBottom);
    // Any whole number but 0 is true; anything else keeps the default.
    bool found = false;
    const QString numbers = IniFile::lookup(text, section, kNumbers, &found);
    bool ok = false;
    const qlonglong n = numbers.toLongLong(&ok);
    // "2" or "-1" gives true and "0" gives false; "yes", an empty value or a missing key gives the
    // default, which is false.
    s.NumPageNoVisible = found && ok ? n != 0 : defaults.NumPageNoVisible;
    return s;
}

QByteArray PaperSetting::write(const TPaperSetting& s)
{
    const QString section = QString::fromLatin1(kSection);
    const std::array<std::pair<QString, QString>, 7> keys = {{
        {kOrientation, s.OrientationPaper},
        {kFormat, s.PaperFormat},
        {kMarginLeft, s.PMarginLeft},
        {kMarginTop, s.PMarginTop},
        {kMarginRight, s.PMarginRight},
        {kMarginBottom, s.PMarginBottom},
        {kNumbers, s.NumPageNoVisible ? QStringLiteral("1") : QStringLiteral("0")},
    }};
    QString text;
    // Keys go in the array's order, each added to the text built so far, which fixes their order
    // in the entry.
    for (const auto& [key, value] : keys)
        text = IniFile::withValue(text, section, key, value);
    return TextCodec::encodeAnsiOrUtf8(text);
}

QString PaperSetting::marginText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Hundredths, half to even; the margin first loses the last bits that
    // unit conversions leave, so that 2.125 cm is exactly halfway.
    const double hundredths = std::round(value * 100 * 1e6) / 1e6;
    double whole = std::floor(hundredths);
    const double fraction = hundredths - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    const double rounded = whole / 100;
    // A margin that rounds to zero, such as 0.004 or -0.004, is written as plain "0".
    if (rounded == 0)
        return QStringLiteral("0");
    // General format: up to 15 significant digits, no trailing zeros.
    QString text = QString::number(rounded, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

std::optional<double> PaperSetting::parseMargin(const QString& text)
{
    QString t = text.trimmed();
    // More than one separator in all, as in "1,2.5" or "1.000,5", is refused. A single comma
    // becomes a point so the C locale can parse it.
    if (t.isEmpty() || t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // Text the C locale accepts but that is not a finite number is refused too.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QPageSize> PaperSetting::paperSize(const QString& format)
{
    for (const auto& [name, id] : kPapers) {
        // Exact, case-sensitive comparison, so "a4" gives nothing.
        if (format == QLatin1String(name))
            return QPageSize(id);
    }
    return std::nullopt;
}

QString PaperSetting::formatName(const QPageSize& size)
{
    for (const auto& [name, id] : kPapers) {
        // Matched by QPageSize id; any other id gives an empty name.
        if (size.id() == id)
            return QString::fromLatin1(name);
    }
    return QString();
}
