/*
 * Converts the model's text, paragraph and list styles to Qt text formats and back, and maps a
 * format to an entry of the StyleTables. The *FormatFor functions write a style's properties plus
 * its table index and name into custom properties. The *FromFormat functions read a format back
 * into a style, and the resolve* functions reuse the index a format carries only while that entry
 * still equals what the format shows; otherwise they find or append an equal style. restyled and
 * restyledBlock replace a format's style properties with a style's and keep the rest. A table
 * cell's format keeps the cell's own background and vertical alignment, and the text's are parked
 * in CellText properties.
 */
#include "richtext/layout/StyleFormats.h"

#include <QBrush>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTextListFormat>

#include <cmath>

namespace rt {

namespace {

// Properties that make up a text style; everything else in a character
// format (hyperlink, picture, protection, object type) is not style.
constexpr int kTextStyleProperties[] = {
    QTextFormat::FontFamily,         QTextFormat::FontFamilies,      QTextFormat::FontStyleName,
    QTextFormat::FontPointSize,      QTextFormat::FontPixelSize,     QTextFormat::FontSizeAdjustment,
    QTextFormat::FontWeight,         QTextFormat::FontItalic,        QTextFormat::FontUnderline,
    QTextFormat::TextUnderlineStyle, QTextFormat::FontStrikeOut,     QTextFormat::FontOverline,
    QTextFormat::ForegroundBrush,    QTextFormat::BackgroundBrush,   QTextFormat::TextVerticalAlignment,
    QTextFormat::FontCapitalization, QTextFormat::FontLetterSpacing, QTextFormat::FontWordSpacing,
    TextStyleIndexProperty,          TextStyleNameProperty,          TextCharsetProperty,
    CellTextBackgroundProperty,      CellTextScriptProperty};

// Paragraph counterpart of the list above, cleared by restyledBlock; the four margins and
// TextIndent here are the ones blockFormatFor writes from the style's indents and spacing.
constexpr int kParaStyleProperties[] = {QTextFormat::BlockAlignment,   QTextFormat::BlockLeftMargin,
                                        QTextFormat::BlockRightMargin, QTextFormat::TextIndent,
                                        QTextFormat::BlockTopMargin,   QTextFormat::BlockBottomMargin,
                                        QTextFormat::LineHeight,       QTextFormat::LineHeightType,
                                        ParaStyleIndexProperty,        ParaStyleNameProperty};

// Any ListKind value outside the listed cases falls through to ListDecimal.
QTextListFormat::Style qtListStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Bullet:
        return QTextListFormat::ListDisc;
    case ListKind::Decimal:
        return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    }
    return QTextListFormat::ListDecimal;
}

// Only sub- and superscript are recognised; any other vertical alignment, including 0 from an
// absent property, reads as Normal.
ScriptPosition scriptOf(int verticalAlignment)
{
    switch (verticalAlignment) {
    case QTextCharFormat::AlignSubScript:
        return ScriptPosition::Subscript;
    case QTextCharFormat::AlignSuperScript:
        return ScriptPosition::Superscript;
    default:
        return ScriptPosition::Normal;
    }
}

// Returns -1 when the property is absent, does not convert to int, or is negative, so callers test
// only for a non-negative value before bounds-checking it against their table.
int indexProperty(const QTextFormat& format, int property)
{
    if (!format.hasProperty(property))
        return -1;
    bool ok = false;
    const int i = format.property(property).toInt(&ok);
    return ok && i >= 0 ? i : -1;
}

} // namespace

double pxToPt(double px)
{
    // Rounds to hundredths of a point so that repeated round trips through pixels do not pile up
    // tiny fractions; for example, a quotient of 7.4999 is stored as 7.5.
    return std::round(px / kPxPerPt * 100.0) / 100.0;
}

double borderPx(double pt, double deviceDpi)
{
    // The negated test also returns 0 for NaN, so a missing or invalid width draws no border.
    if (!(pt > 0))
        return 0;
    // One device pixel measured in 96-dpi layout units: 0.32 on a 300-dpi printer, 1 on a 96-dpi
    // screen. A non-positive dpi is treated as 96, giving a minimum of one layout pixel.
    const double minPx = 96.0 / (deviceDpi > 0 ? deviceDpi : 96.0);
    return std::max(ptToPx(pt), minPx);
}

QTextCharFormat charFormatFor(const TextStyle& style, int index)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{style.family});
    // A non-positive size falls back to 10 pt, and an invalid colour to black, so the format never
    // inherits these from its surroundings.
    f.setFontPointSize(style.sizePt > 0 ? style.sizePt : 10);
    f.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.italic);
    f.setFontUnderline(style.underline);
    f.setFontStrikeOut(style.strikeOut);
    f.setForeground(QBrush(style.color.isValid() ? style.color : QColor(Qt::black)));
    if (style.background.isValid())
        f.setBackground(QBrush(style.background));
    switch (style.script) {
    case ScriptPosition::Normal:
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        break;
    case ScriptPosition::Subscript:
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    case ScriptPosition::Superscript:
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    }
    // The index is always written, even for unnamed styles, because textStyleFromFormat and
    // resolveTextIndex recognise the code's own formats by it.
    f.setProperty(TextStyleIndexProperty, index);
    if (!style.name.isEmpty())
        f.setProperty(TextStyleNameProperty, style.name);
    // Charset 1 is left implicit; textStyleFromFormat restores 1 whenever it finds the index
    // without a charset, so the round trip is exact.
    if (style.charset != 1)
        f.setProperty(TextCharsetProperty, style.charset);
    return f;
}

QTextBlockFormat blockFormatFor(const ParaStyle& style, int index)
{
    QTextBlockFormat f;
    switch (style.align) {
    case HAlign::Left:
        f.setAlignment(Qt::AlignLeft);
        break;
    case HAlign::Center:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case HAlign::Right:
        f.setAlignment(Qt::AlignRight);
        break;
    case HAlign::Justify:
        f.setAlignment(Qt::AlignJustify);
        break;
    }
    f.setLeftMargin(ptToPx(style.leftIndentPt));
    f.setRightMargin(ptToPx(style.rightIndentPt));
    f.setTextIndent(ptToPx(style.firstIndentPt));
    f.setTopMargin(ptToPx(style.spaceBeforePt));
    f.setBottomMargin(ptToPx(style.spaceAfterPt));
    // 100 percent and non-positive values write no line height, matching paraStyleFromFormat,
    // which reads a missing proportional height back as 100.
    if (style.lineSpacingPercent != 100 && style.lineSpacingPercent > 0)
        f.setLineHeight(style.lineSpacingPercent, QTextBlockFormat::ProportionalHeight);
    f.setProperty(ParaStyleIndexProperty, index);
    if (!style.name.isEmpty())
        f.setProperty(ParaStyleNameProperty, style.name);
    return f;
}

QTextListFormat listFormatFor(const ListStyle& style, int index, int level)
{
    QTextListFormat f;
    f.setStyle(qtListStyle(style.kind));
    // A negative level is clamped to 0, so the Qt indent is always at least 1 (level 0 → indent 1,
    // level 2 → indent 3).
    f.setIndent(std::max(0, level) + 1);
    // Bullets carry no number suffix; listStyleFromFormat likewise reads a suffix only for
    // numbered kinds.
    if (style.kind != ListKind::Bullet)
        f.setNumberSuffix(style.suffix);
    f.setProperty(ListStyleIndexProperty, index);
    if (!style.name.isEmpty())
        f.setProperty(ListStyleNameProperty, style.name);
    f.setProperty(ListStartProperty, style.startFrom);
    f.setProperty(ListBulletProperty, style.bullet);
    f.setProperty(ListIndentPtProperty, style.indentPt);
    return f;
}

TextStyle textStyleFromFormat(const QTextCharFormat& format, const TextStyle& base)
{
    // Starts from base and overrides only the properties the format actually has, so a partial
    // format inherits the rest from the base style.
    TextStyle s = base;
    // Our own formats always carry the name when the style has one; only
    // foreign formats inherit it.
    if (format.hasProperty(TextStyleNameProperty) || format.hasProperty(TextStyleIndexProperty))
        s.name = format.stringProperty(TextStyleNameProperty);
    // The first font family wins over the older single FontFamily property; an empty first entry
    // falls through to it.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        s.family = families.first();
    else if (format.hasProperty(QTextFormat::FontFamily) &&
             !format.stringProperty(QTextFormat::FontFamily).isEmpty())
        s.family = format.stringProperty(QTextFormat::FontFamily);
    // Pixel size is used only when no positive point size exists, converted and rounded through
    // pxToPt.
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        s.sizePt = format.fontPointSize();
    else if (format.hasProperty(QTextFormat::FontPixelSize) &&
             format.intProperty(QTextFormat::FontPixelSize) > 0)
        s.sizePt = pxToPt(format.intProperty(QTextFormat::FontPixelSize));
    // Weights above Medium count as bold: DemiBold is bold, Medium is not.
    if (format.hasProperty(QTextFormat::FontWeight))
        s.bold = format.fontWeight() > QFont::Medium;
    if (format.hasProperty(QTextFormat::FontItalic))
        s.italic = format.fontItalic();
    if (format.hasProperty(QTextFormat::TextUnderlineStyle) || format.hasProperty(QTextFormat::FontUnderline))
        s.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::FontStrikeOut))
        s.strikeOut = format.fontStrikeOut();
    // A brush with NoBrush style leaves the base's colour in place.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        s.color = format.foreground().color();
    if (format.isTableCellFormat()) {
        // A cell's format: background and vertical alignment are the cell's;
        // the text's own are kept aside.
        s.background = format.colorProperty(CellTextBackgroundProperty);
        // An absent script property reads as 0, which is AlignNormal, so the text shows as Normal.
        s.script = scriptOf(format.intProperty(CellTextScriptProperty));
    } else {
        // Unlike the other properties, the background is always taken from the format; a format
        // without a brush clears the base's background.
        s.background = format.background().style() != Qt::NoBrush ? format.background().color() : QColor();
    }
    if (format.hasProperty(QTextFormat::TextVerticalAlignment) && !format.isTableCellFormat())
        s.script = scriptOf(format.verticalAlignment());
    // Charset 1 is implied when the index is present without a charset, mirroring charFormatFor,
    // which omits 1; foreign formats keep the base's charset.
    if (format.hasProperty(TextCharsetProperty))
        s.charset = format.intProperty(TextCharsetProperty);
    else if (format.hasProperty(TextStyleIndexProperty))
        s.charset = 1;
    return s;
}

ParaStyle paraStyleFromFormat(const QTextBlockFormat& format)
{
    // Built from defaults rather than a base, so every field comes from the format or from the
    // defaults of ParaStyle.
    ParaStyle s;
    s.name = format.stringProperty(ParaStyleNameProperty);
    const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
    // The order of the tests decides when several bits are set; anything else, including no
    // alignment, is Left.
    if (a & Qt::AlignHCenter)
        s.align = HAlign::Center;
    else if (a & Qt::AlignJustify)
        s.align = HAlign::Justify;
    else if (a & Qt::AlignRight)
        s.align = HAlign::Right;
    else
        s.align = HAlign::Left;
    s.leftIndentPt = pxToPt(format.leftMargin());
    s.rightIndentPt = pxToPt(format.rightMargin());
    s.firstIndentPt = pxToPt(format.textIndent());
    s.spaceBeforePt = pxToPt(format.topMargin());
    s.spaceAfterPt = pxToPt(format.bottomMargin());
    // Fixed, minimum or other line-height types are not represented and read as 100 percent.
    s.lineSpacingPercent = format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                               ? int(std::lround(format.lineHeight()))
                               : 100;
    if (s.lineSpacingPercent <= 0)
        s.lineSpacingPercent = 100;
    return s;
}

ListStyle listStyleFromFormat(const QTextListFormat& format)
{
    ListStyle s;
    s.name = format.stringProperty(ListStyleNameProperty);
    // Disc, circle and square all become Bullet and are written back as ListDisc; any style not
    // matched here, including decimal, reads as Decimal.
    switch (format.style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        s.kind = ListKind::Bullet;
        break;
    case QTextListFormat::ListLowerAlpha:
        s.kind = ListKind::LowerAlpha;
        break;
    case QTextListFormat::ListUpperAlpha:
        s.kind = ListKind::UpperAlpha;
        break;
    case QTextListFormat::ListLowerRoman:
        s.kind = ListKind::LowerRoman;
        break;
    case QTextListFormat::ListUpperRoman:
        s.kind = ListKind::UpperRoman;
        break;
    default:
        s.kind = ListKind::Decimal;
        break;
    }
    if (format.hasProperty(ListStartProperty))
        s.startFrom = format.intProperty(ListStartProperty);
    if (format.hasProperty(ListBulletProperty))
        s.bullet = format.stringProperty(ListBulletProperty);
    if (format.hasProperty(ListIndentPtProperty))
        s.indentPt = format.doubleProperty(ListIndentPtProperty);
    if (s.kind != ListKind::Bullet && format.hasProperty(QTextFormat::ListNumberSuffix))
        s.suffix = format.numberSuffix();
    return s;
}

int textIndexOf(const QTextFormat& format)
{
    return indexProperty(format, TextStyleIndexProperty);
}
int paraIndexOf(const QTextFormat& format)
{
    return indexProperty(format, ParaStyleIndexProperty);
}
int listIndexOf(const QTextFormat& format)
{
    return indexProperty(format, ListStyleIndexProperty);
}

// Returns an index into tables.text, appending a style when none equal to the shown one exists.
// Example: a format carrying index 3 that has since been made bold no longer equals entry 3, so an
// equal entry is found or a new one added.
int resolveTextIndex(StyleTables& tables, const QTextCharFormat& format, int fallbackBase)
{
    // Guarantees entry 0 exists, so the fallback base below is always a valid index.
    if (tables.text.empty())
        tables.text.push_back(TextStyle());
    const int carried = textIndexOf(format);
    const bool known = carried >= 0 && std::size_t(carried) < tables.text.size();
    if (fallbackBase < 0 || std::size_t(fallbackBase) >= tables.text.size())
        fallbackBase = 0;
    // A carried index that is out of range (say 7 in a five-entry table) is ignored, and the
    // fallback style serves as the base instead.
    const TextStyle base = known ? tables.text[std::size_t(carried)] : tables.text[std::size_t(fallbackBase)];
    const TextStyle shown = textStyleFromFormat(format, base);
    if (known && tables.text[std::size_t(carried)] == shown)
        return carried;
    return tables.findOrAppendText(shown);
}

int resolveParaIndex(StyleTables& tables, const QTextBlockFormat& format)
{
    // As with text styles, entry 0 is created so an empty table still yields a valid default.
    if (tables.para.empty())
        tables.para.push_back(ParaStyle());
    const ParaStyle shown = paraStyleFromFormat(format);
    const int carried = paraIndexOf(format);
    if (carried >= 0 && std::size_t(carried) < tables.para.size() &&
        tables.para[std::size_t(carried)] == shown)
        return carried;
    return tables.findOrAppendPara(shown);
}

int resolveListIndex(StyleTables& tables, const QTextListFormat& format)
{
    // No default entry is created here; the result is whatever findOrAppendList returns for the
    // shown style.
    const ListStyle shown = listStyleFromFormat(format);
    const int carried = listIndexOf(format);
    if (carried >= 0 && std::size_t(carried) < tables.lists.size() &&
        tables.lists[std::size_t(carried)] == shown)
        return carried;
    return tables.findOrAppendList(shown);
}

QTextCharFormat restyled(const QTextCharFormat& format, const QTextCharFormat& styleFormat)
{
    QTextCharFormat f = format;
    // The first block of a table cell shows the cell's own format, whose
    // background and vertical alignment belong to the cell, not the text.
    const bool cell = format.isTableCellFormat();
    // Clears every style property so that properties the new style omits do not linger from the
    // old one; a cell keeps its own background and vertical alignment.
    for (int id : kTextStyleProperties) {
        if (!(cell && (id == QTextFormat::BackgroundBrush || id == QTextFormat::TextVerticalAlignment)))
            f.clearProperty(id);
    }
    QTextCharFormat style = styleFormat;
    if (cell) {
        // Kept aside so that an empty paragraph there keeps its whole style.
        f.clearProperty(CellTextBackgroundProperty);
        // The text's background is stored only when the style has one; the script is always
        // stored, so an empty paragraph in the cell can be restyled without losing either.
        if (style.background().style() != Qt::NoBrush)
            f.setProperty(CellTextBackgroundProperty, style.background().color());
        f.setProperty(CellTextScriptProperty, int(style.verticalAlignment()));
        // Removed from the style before merging, because merge would otherwise overwrite the
        // cell's own background and alignment with the text's.
        style.clearProperty(QTextFormat::BackgroundBrush);
        style.clearProperty(QTextFormat::TextVerticalAlignment);
    }
    // merge copies every property of the style on top, while non-style properties such as
    // hyperlinks or pictures survive from the original.
    f.merge(style);
    return f;
}

QTextBlockFormat restyledBlock(const QTextBlockFormat& format, const QTextBlockFormat& styleFormat)
{
    QTextBlockFormat f = format;
    for (int id : kParaStyleProperties)
        f.clearProperty(id);
    f.merge(styleFormat);
    return f;
}

bool isProtected(const QTextFormat& format)
{
    // An absent property reads as false, so only formats that set it are protected.
    return format.boolProperty(DeleteProtectProperty);
}

QImage imageFromResource(const QVariant& resource)
{
    // Accepts an image, a pixmap or encoded bytes; any other type, or bytes that fail to decode,
    // gives a null image.
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    if (resource.userType() == QMetaType::QByteArray)
        return QImage::fromData(resource.toByteArray());
    return QImage();
}

QString imageResourceName(const QByteArray& data)
{
    // The name comes from a SHA-1 of the bytes, so identical image data always maps to the same
    // resource name.
    return QStringLiteral("rtimage:") +
           QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

} // namespace rt
