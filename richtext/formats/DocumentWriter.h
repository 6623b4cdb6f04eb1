#pragma once

#include "richtext/model/Document.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace rt {

// Writes a document in the project's XML document format (see
// docs/document-format.md). A document that breaks the format's rules or
// limits is refused before anything is written, so every file written can be
// read back into an equal document.
class DocumentWriter
{
public:
    // Writes to an open device; on failure nothing or an incomplete document
    // may have reached the device and errorString() says why.
    bool write(const Document& doc, QIODevice* device);
    // The whole document as bytes; empty on failure.
    QByteArray toByteArray(const Document& doc);

    // A Russian message for the user; empty after success.
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace rt
