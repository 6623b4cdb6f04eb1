#pragma once

#include "richtext/model/Document.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace rt {

// Reads a document of the project's XML document format (see
// docs/document-format.md). Input is treated as hostile: its size, the
// number of its parts, table sizes, nesting and pictures are bounded, and the
// whole document is checked before it is handed over, so on failure the
// target document is left exactly as it was.
class DocumentReader
{
public:
    // Reads everything from an open device.
    bool read(QIODevice* device, Document& doc);
    bool read(const QByteArray& bytes, Document& doc);

    // A Russian message for the user ("Документ повреждён: ..."); empty after
    // success.
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace rt
