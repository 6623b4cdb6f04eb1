/*
 * Reads a file chosen for insertion and sorts it into the program's own document format, HTML or
 * plain text, keeping the result in members that kind(), document() and text() expose. Files in
 * the program's own format are parsed by DocumentReader. Everything else is decoded by TextCodec
 * and classed by its suffix and its opening bytes.
 */
#include "richtext/formats/InsertedFile.h"

#include "platform/TextCodec.h"
#include "richtext/formats/DocumentReader.h"

#include <QFile>
#include <QFileInfo>

namespace rt {

QStringList InsertedFile::filters()
{
    return {QStringLiteral("Все поддерживаемые файлы (*.rvf *.tmp *.txt *.htm *.html)"),
            QStringLiteral("Документ (*.rvf *.tmp)"), QStringLiteral("Текст (*.txt)"),
            QStringLiteral("Веб-страница (*.htm *.html)")};
}

bool InsertedFile::fail(const QString& message)
{
    // A failed read leaves no earlier result behind: kind None, an empty document and empty text.
    m_kind = Kind::None;
    m_document = Document();
    m_text.clear();
    m_error = message;
    return false;
}

bool InsertedFile::read(const QString& path)
{
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, file.errorString()));
    if (file.size() > kMaxFileBytes)
        return fail(
            QStringLiteral("Файл «%1» слишком большой (более %2 МБ).").arg(path).arg(kMaxFileBytes >> 20));
    // Reading at most one byte over the limit catches a file larger than QFile reported, without
    // loading more than that.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return fail(
            QStringLiteral("Файл «%1» слишком большой (более %2 МБ).").arg(path).arg(kMaxFileBytes >> 20));

    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only the first 512 bytes, trimmed and lowercased, are sniffed; an XML file whose document
    // root tag appears there counts as a document whatever its suffix.
    const QByteArray head = bytes.left(512).trimmed().toLower();
    const bool looksXml = head.startsWith("<?xml") || head.startsWith("<sovarel-document");
    if (suffix == QLatin1String("rvf") || suffix == QLatin1String("tmp") ||
        (looksXml && head.contains("sovarel-document"))) {
        DocumentReader reader;
        Document doc;
        if (!reader.read(bytes, doc))
            return fail(reader.errorString());
        m_document = std::move(doc);
        m_kind = Kind::Document;
        return true;
    }
    m_text = TextCodec::decode(bytes);
    // The suffix wins: a '.txt' file holding '<html>' stays plain text, while a file with another
    // suffix that starts with '<!DOCTYPE html' is HTML.
    const bool html =
        suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
        (suffix != QLatin1String("txt") && (head.startsWith("<!doctype html") || head.startsWith("<html")));
    m_kind = html ? Kind::Html : Kind::Text;
    return true;
}

} // namespace rt
