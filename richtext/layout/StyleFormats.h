#pragma once

// The mapping between the document model's styles and Qt's text formats.
//
// Text in a QTextDocument carries the index of its text style (and a block
// the index of its paragraph style) as a user property of its format, next
// to the resolved font, colours and alignment that Qt lays out and draws.
// Everything that turns styles into formats or formats back into styles goes
// through these functions, so the editors, the converters and the output
// agree on one set of properties.
//
// Lengths in QTextDocument are in layout units of 1/96 inch; the model uses
// points.

#include "richtext/model/Document.h"

#include <QImage>
#include <QTextFormat>

namespace rt {

// User properties of the formats.
enum FormatProperty : int {
    TextStyleIndexProperty = QTextFormat::UserProperty + 0x5200,
    TextStyleNameProperty,
    TextCharsetProperty,
    DeleteProtectProperty,      // a run that no editing command may remove
    CellTextBackgroundProperty, // text background and script of an empty paragraph that
    CellTextScriptProperty,     // shares its format with a table cell (see restyled())
    ParaStyleIndexProperty,
    ParaStyleNameProperty,
    ListStyleIndexProperty,
    ListStyleNameProperty,
    ListStartProperty,
    ListBulletProperty,
    ListIndentPtProperty,
    ImageDataProperty,   // the encoded picture as stored in the document
    ImageFormatProperty, // "png", "jpeg", ...
    FillerBlockProperty, // an empty block that only separates tables from the frame's edges
    TableOuterBorderWidthProperty,
    TableOuterBorderColorProperty,
    TableCellBorderWidthProperty,
    TableCellBorderColorProperty,
    TablePaddingPtProperty,
    TableDeviceDpiProperty, // the resolution the border widths were made for
    CellOwnBordersProperty,
    CellBorderLeftPtProperty,
    CellBorderTopPtProperty,
    CellBorderRightPtProperty,
    CellBorderBottomPtProperty,
    TableFitWidthProperty,       // a table whose column widths are proportions of the width it is given
    TableColumnWidthsPtProperty, // those widths, as stored (a list of numbers)
};

// The delete-protection flag of a run, by the name the lesson table uses.
inline constexpr int rvepDeleteProtect = DeleteProtectProperty;

// Layout units (1/96 inch) per point.
inline constexpr double kPxPerPt = 96.0 / 72.0;
inline double ptToPx(double pt)
{
    return pt * kPxPerPt;
}
// Rounded to 1/100 pt, so that a value survives the way to pixels and back.
double pxToPt(double px);

// The width in layout units at which a border of `pt` points is drawn on a
// device of `deviceDpi`: never thinner than one device pixel, 0 for none.
double borderPx(double pt, double deviceDpi = 96);

// Formats of a style, carrying the style's index.
QTextCharFormat charFormatFor(const TextStyle& style, int index);
QTextBlockFormat blockFormatFor(const ParaStyle& style, int index);
QTextListFormat listFormatFor(const ListStyle& style, int index, int level);

// The style a format shows. Properties the format does not set are taken
// from `base` (the name too); the background is never inherited.
TextStyle textStyleFromFormat(const QTextCharFormat& format, const TextStyle& base = TextStyle());
ParaStyle paraStyleFromFormat(const QTextBlockFormat& format);
ListStyle listStyleFromFormat(const QTextListFormat& format);

// The index a format carries, -1 when none.
int textIndexOf(const QTextFormat& format);
int paraIndexOf(const QTextFormat& format);
int listIndexOf(const QTextFormat& format);

// The text style index for a format: the index it carries when the style at
// that index looks exactly as the format does, otherwise an equal style of
// the table, appended when there is none. What is shown is what is kept.
// Properties a format without a valid index leaves unset come from the style
// `fallbackBase` (the style at the place where foreign text lands).
int resolveTextIndex(StyleTables& tables, const QTextCharFormat& format, int fallbackBase = 0);
int resolveParaIndex(StyleTables& tables, const QTextBlockFormat& format);
int resolveListIndex(StyleTables& tables, const QTextListFormat& format);

// `format` with its text style replaced by `styleFormat`; what is not style
// (hyperlink, picture, protection) is kept.
QTextCharFormat restyled(const QTextCharFormat& format, const QTextCharFormat& styleFormat);
// `format` with its paragraph style replaced; page breaks and other block
// properties are kept.
QTextBlockFormat restyledBlock(const QTextBlockFormat& format, const QTextBlockFormat& styleFormat);

bool isProtected(const QTextFormat& format);

// The image a QTextDocument resource holds (null when none).
QImage imageFromResource(const QVariant& resource);

// The resource name under which a picture's decoded image is kept in a
// QTextDocument; equal pictures share one resource.
QString imageResourceName(const QByteArray& data);

} // namespace rt
