#pragma once

#include "richtext/model/Document.h"

#include <QByteArray>

// Model documents shared by the rich-text tests.
namespace fixtures {

// A small PNG picture (w x h, one colour).
QByteArray pngBytes(int w, int h, QRgb color);

// Text styles: the defaults plus a Times/12 body style ("Body"), a bold
// copy of it, a coloured style with background, subscript and superscript
// styles and one with a non-default charset. Paragraph styles: the defaults
// plus an indented, spaced and justified style and a right-aligned one with
// line spacing. Lists: bullets and decimal.
rt::StyleTables richStyles();

// Indexes into richStyles().
enum Text { Body = 6, BodyBold, Marked, Sub, Super, Cyrillic };
enum Para { Plain = 0, Centered = 1, Indented = 2, RightSpaced = 3 };
enum List { Bullets = 0, Numbers = 1 };

rt::Paragraph para(int paraNo, std::initializer_list<rt::Item> items);
rt::TextItem text(int style, const QString& s, const QString& href = {}, bool protect = false);

// A document using every feature the model has: runs in several styles,
// hyperlinks, a protected run, a line break, a picture, a page break, lists
// on two levels, empty paragraphs, and tables with merged blocks, header
// rows, widths, vertical alignment, backgrounds, own borders, a nested
// table, and tables at the start and end of bodies.
rt::Document everyFeature();

} // namespace fixtures
