#pragma once

#include <QString>

class QIODevice;

namespace rt {
class PagedDocument;
}

// Writes a paged document as PDF 1.4: one PDF page per page of the document,
// with the document's paper size, orientation and margins, drawn by the same
// page painter as the screen, so text and tables stay vectors and the fonts
// used are embedded.
class PdfExporter
{
public:
    // Writes every page to an open device.
    bool write(const rt::PagedDocument& pages, QIODevice* device);
    // Writes beside `path` and renames the result into place once it is
    // complete, so that a failure leaves neither a partial file nor a
    // damaged old one.
    bool writeFile(const rt::PagedDocument& pages, const QString& path);

    // Why the last write failed, in Russian.
    QString errorString() const { return m_error; }

    // The export's naming rule: a name whose extension is not exactly
    // ".pdf" (letter case counts) gets ".pdf" appended behind what it has.
    static QString withPdfExtension(const QString& fileName);

private:
    QString m_error;
};
