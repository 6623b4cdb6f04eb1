#pragma once

#include "richtext/model/Document.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>

class QIODevice;

namespace rt {

// The page of the one section a written document has. Lengths in points.
struct DocxSection
{
    // The sheet, in either order: the orientation decides which side is the
    // page's width. The default is A4.
    double paperWidthPt = 595.28;
    double paperHeightPt = 841.89;
    bool landscape = false;
    double leftMarginPt = 56.69;
    double topMarginPt = 56.69;
    double rightMarginPt = 56.69;
    double bottomMarginPt = 56.69;
    // A footer holding the page number, centred.
    bool pageNumbers = false;
    QString footerFontFamily = QStringLiteral("Times New Roman");
    double footerFontSizePt = 10;
    // From the bottom edge of the sheet to the footer's baseline area.
    double footerDistancePt = 35.4;

    // The page as it lies, and the width between its side margins.
    QSizeF pageSizePt() const;
    double textWidthPt() const;
};

// What the package tells about the document (its core and application
// properties). Empty values and an invalid time are left out.
struct DocxProperties
{
    QString title;
    QString author;
    QString application;
    QDateTime created; // also written as the time of the last change
};

// Writes a document as an Office Open XML word-processing package (.docx).
//
// Text carries direct formatting from the document's style tables; lists
// become numbering definitions, one per list style; tables keep their column
// grid, merged cells, borders, shading and repeated header rows; pictures
// become media parts; a table fitted to the width (Table::fitToWidth) gets
// its columns for the section's text width and is marked to take the whole
// of it. Word and LibreOffice are asked to hyphenate automatically; every
// run carries its language. The output follows the schema's element order so that
// word processors open it without repairing it, and is the same bytes for
// the same input.
class DocxWriter
{
public:
    void setSection(const DocxSection& section) { m_section = section; }
    const DocxSection& section() const { return m_section; }
    void setProperties(const DocxProperties& properties) { m_properties = properties; }
    const DocxProperties& properties() const { return m_properties; }
    // zlib level 1..9; lower is faster, higher smaller.
    void setCompressionLevel(int level) { m_level = level; }

    // Writes the package to an open device.
    bool write(const Document& document, QIODevice* device);
    // Writes to a temporary file beside `path` and renames it into place,
    // so a failure leaves neither a partial file nor a damaged old one.
    bool writeFile(const Document& document, const QString& path);

    // Why the last write failed, in Russian.
    QString errorString() const { return m_error; }

private:
    DocxSection m_section;
    DocxProperties m_properties;
    int m_level = 6;
    QString m_error;
};

} // namespace rt
