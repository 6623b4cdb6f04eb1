#pragma once

#include "richtext/model/Document.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <set>
#include <vector>

namespace rt {

class DocxXmlBuilder;
struct DocxProperties;

// The parts of a word-processing package around its body (content types,
// relationships, properties, styles, settings, numbering, fonts, footer),
// and the units and small elements the body shares with them.
namespace docx {

inline constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr int kListLevels = 9; // levels a numbering definition has

// Twentieths of a point, the unit of most lengths.
qint64 twips(double pt);
// Half-points, the unit of font sizes, within what the format allows.
qint64 halfPoints(double pt);
QByteArray hexColor(const QColor& color);
// <w:rFonts> naming one family for every script.
void runFonts(DocxXmlBuilder& x, const QString& family);
// A table width element in twips (w:w with w:type "dxa").
void twipsWidth(DocxXmlBuilder& x, const char* name, qint64 value);

// A relationship of the main part; `type` is the last segment of the
// officeDocument relationship type ("styles", "image", "hyperlink", ...).
struct Relationship
{
    QByteArray id;
    QByteArray type;
    QByteArray target;
    bool external = false;
};

QByteArray contentTypesPart(const std::set<QByteArray>& imageExtensions, bool numbering, bool footer);
QByteArray packageRelationshipsPart();
QByteArray documentRelationshipsPart(const std::vector<Relationship>& relationships);
QByteArray corePropertiesPart(const DocxProperties& properties);
QByteArray appPropertiesPart(const DocxProperties& properties);
// Document defaults from a default text style; the Normal, table and list
// styles every word processor expects.
QByteArray stylesPart(const TextStyle& defaults);
QByteArray settingsPart();
// One numbering definition (and instance, numbered from 1) per list style.
QByteArray numberingPart(const std::vector<ListStyle>& lists);
QByteArray fontTablePart(const std::set<QString>& families);
// A footer with the page number centred; an empty family keeps the default.
QByteArray footerPart(const QString& family, double sizePt);

} // namespace docx
} // namespace rt
