#pragma once

#include "richtext/formats/DocxWriter.h"

#include <QString>

namespace rt {
class PagedDocument;
}

// The Word export of the general view: its document with the page it is
// laid out on (paper, orientation, margins, page numbers in the footer)
// written as DOCX by the project's writer.
class DocxExport
{
public:
    // The DOCX section of the paged document's page setup and page numbers.
    static rt::DocxSection section(const rt::PagedDocument& pages);

    // Writes beside `path` and renames into place (no partial file on failure).
    bool writeFile(const rt::PagedDocument& pages, const QString& path);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};
