#pragma once

#include "richtext/model/Document.h"

#include <QString>

namespace rt {

// A file read for "Вставка" / "Файл": a document of the program's own
// format, an HTML page or plain text (UTF-8 or Windows-1251, detected).
// Reading is bounded and fails with a Russian message; nothing is inserted
// then.
class InsertedFile
{
public:
    enum class Kind { None, Document, Html, Text };

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The file dialog filters, the first covering every readable kind.
    static QStringList filters();

    bool read(const QString& path);

    Kind kind() const { return m_kind; }
    const Document& document() const { return m_document; }
    // The HTML source or the plain text.
    QString text() const { return m_text; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& message);

    Kind m_kind = Kind::None;
    Document m_document;
    QString m_text;
    QString m_error;
};

} // namespace rt
