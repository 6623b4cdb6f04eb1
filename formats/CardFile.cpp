/*
 * Converts a `CardFile` to and from the card archive. `pack` turns the title page, the two
 * documents, the optional page settings and the optional general view into archive entries. `save`
 * wraps `pack` in a `QSaveFile`, and `load` chains `readFile` and `unpack`. `unpackGeneralView`
 * pulls out only the general view. Every function reports through an optional `CardError` pointer,
 * which is reset to no error on success.
 */
#include "CardFile.h"

#include "MainXml.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Accepts a null pointer. Always returns false, so callers can return its result directly.
bool setError(CardError* error, CardError value)
{
    if (error)
        *error = std::move(value);
    return false;
}

bool readDocument(const QByteArray& bytes, const QString& entry, rt::Document& doc, CardError* error)
{
    rt::DocumentReader reader;
    if (!reader.read(bytes, doc))
        return setError(error, CardError(CardError::Kind::BadDocument, entry, reader.errorString()));
    return true;
}

// An empty result from the writer is taken as failure, so an entry is never added without data.
bool appendDocument(QList<CardArchive::Entry>& entries, const QString& name, const rt::Document& doc,
                    CardError* error)
{
    rt::DocumentWriter writer;
    QByteArray bytes = writer.toByteArray(doc);
    if (bytes.isEmpty())
        return setError(error, CardError(CardError::Kind::WriteFailed, name, writer.errorString()));
    entries.append({name, std::move(bytes)});
    return true;
}

} // namespace

// Entries go in a fixed order: Main.xml, table, title template, then the page settings and the
// general view when present. The page settings bytes are stored exactly as held.
bool CardFile::pack(QIODevice* device, const QString& password, CardError* error) const
{
    QList<CardArchive::Entry> entries;
    entries.append({MainXmlName, MainXml::write(titlePage)});
    if (!appendDocument(entries, TableName, table, error) ||
        !appendDocument(entries, TitleName, titleTemplate, error))
        return false;
    if (paperSet)
        entries.append({PaperSetName, *paperSet});
    if (generalView && !appendDocument(entries, GeneralViewName, *generalView, error))
        return false;

    // Container failures become Kind::WriteFailed rather than Kind::Archive, so `row()` gives them
    // no Open-table message.
    CardArchive archive(password);
    if (!archive.write(device, entries))
        return setError(error,
                        CardError(CardError::Kind::WriteFailed, archive.errorEntry(), archive.errorString()));
    if (error)
        *error = CardError();
    return true;
}

// On failure the partial bytes are dropped and an empty array is returned.
QByteArray CardFile::pack(const QString& password, CardError* error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pack(&buffer, password, error))
        return QByteArray();
    return bytes;
}

// `QSaveFile` writes to a temporary file and replaces `path` only on `commit`. Every failure path
// cancels, so an existing card at `path` is left as it was.
bool CardFile::save(const QString& path, const QString& password, CardError* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setError(error, CardError(CardError::Kind::WriteFailed, QString(), file.errorString()));
    if (!pack(&file, password, error)) {
        file.cancelWriting();
        return false;
    }
    // The last buffered bytes are written here; QSaveFile::commit() would
    // rename a file whose final write failed (a full disk, a size limit).
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return setError(error, CardError(CardError::Kind::WriteFailed, QString(), reason));
    }
    if (!file.commit())
        return setError(error, CardError(CardError::Kind::WriteFailed, QString(), file.errorString()));
    return true;
}

// Without GeneralView::Read the general view is not requested, so the archive skips it
// undecompressed and `generalView` stays empty.
std::optional<CardFile> CardFile::unpack(const QByteArray& bytes, const QString& password, CardError* error,
                                         GeneralView view)
{
    QStringList wanted = {MainXmlName, TableName, TitleName, PaperSetName};
    if (view == GeneralView::Read)
        wanted << GeneralViewName;
    CardArchive archive(password);
    QHash<QString, QByteArray> entries;
    if (!archive.read(bytes, wanted, entries)) {
        setError(error, CardError::fromArchive(archive));
        return std::nullopt;
    }
    // Checked in order Main.xml, table, title. The first one absent is the one reported.
    for (const QString& required : {MainXmlName, TableName, TitleName}) {
        if (!entries.contains(required)) {
            setError(error, CardError(CardError::Kind::MissingEntry, required,
                                      QStringLiteral("В архиве нет файла «%1».").arg(required)));
            return std::nullopt;
        }
    }

    CardFile card;
    QString problem;
    if (!MainXml::read(entries.value(MainXmlName), card.titlePage, &problem)) {
        setError(error, CardError(CardError::Kind::BadTitlePage, MainXmlName, problem));
        return std::nullopt;
    }
    if (!readDocument(entries.value(TableName), TableName, card.table, error) ||
        !readDocument(entries.value(TitleName), TitleName, card.titleTemplate, error))
        return std::nullopt;
    if (entries.contains(PaperSetName)) {
        const QByteArray paper = entries.value(PaperSetName);
        // A page settings entry over kMaxPaperSetBytes fails the whole card, even though the
        // archive already allowed it.
        if (paper.size() > kMaxPaperSetBytes) {
            setError(error, CardError(CardError::Kind::BadPageSettings, PaperSetName,
                                      QStringLiteral("Файл «%1» слишком велик.").arg(PaperSetName)));
            return std::nullopt;
        }
        card.paperSet = paper;
    }
    // Present only when it was requested and found. A card without one still loads.
    if (entries.contains(GeneralViewName)) {
        rt::Document doc;
        if (!readDocument(entries.value(GeneralViewName), GeneralViewName, doc, error))
            return std::nullopt;
        card.generalView = std::move(doc);
    }
    if (error)
        *error = CardError();
    return card;
}

// Requests only the general view, so the other entries are skipped without being decompressed. A
// card that has none yields MissingEntry.
std::optional<rt::Document> CardFile::unpackGeneralView(const QByteArray& bytes, const QString& password,
                                                        CardError* error)
{
    CardArchive archive(password);
    QHash<QString, QByteArray> entries;
    if (!archive.read(bytes, {GeneralViewName}, entries)) {
        setError(error, CardError::fromArchive(archive));
        return std::nullopt;
    }
    if (!entries.contains(GeneralViewName)) {
        setError(error, CardError(CardError::Kind::MissingEntry, GeneralViewName,
                                  QStringLiteral("В архиве нет файла «%1».").arg(GeneralViewName)));
        return std::nullopt;
    }
    rt::Document doc;
    if (!readDocument(entries.value(GeneralViewName), GeneralViewName, doc, error))
        return std::nullopt;
    if (error)
        *error = CardError();
    return doc;
}

// `isFile` rejects directories and missing paths with the same CannotOpen error.
std::optional<QByteArray> CardFile::readFile(const QString& path, CardError* error)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        setError(error, CardError(CardError::Kind::CannotOpen, QString(),
                                  QStringLiteral("Не удалось открыть файл «%1».").arg(path)));
        return std::nullopt;
    }
    // Built as a Kind::Archive error, so Open shows the Damaged row for an oversized file.
    if (info.size() > CardArchive::kMaxArchiveBytes) {
        setError(error, CardError(CardArchive::Error::ArchiveTooLarge));
        return std::nullopt;
    }
    // Bounded again in case the file grows while it is read.
    const QByteArray bytes = file.read(CardArchive::kMaxArchiveBytes + 1);
    if (bytes.size() > CardArchive::kMaxArchiveBytes) {
        setError(error, CardError(CardArchive::Error::ArchiveTooLarge));
        return std::nullopt;
    }
    // Checked after the size test. A read error yields CannotOpen with the device's reason, not a
    // damaged archive.
    if (file.error() != QFileDevice::NoError) {
        setError(error, CardError(CardError::Kind::CannotOpen, QString(), file.errorString()));
        return std::nullopt;
    }
    if (error)
        *error = CardError();
    return bytes;
}

// A read failure stops before `unpack`, leaving `readFile`'s error in place.
std::optional<CardFile> CardFile::load(const QString& path, const QString& password, CardError* error)
{
    const std::optional<QByteArray> bytes = readFile(path, error);
    if (!bytes)
        return std::nullopt;
    return unpack(*bytes, password, error);
}

// Shows only the file name, not the full path. A non-empty detail follows on its own line.
CardError::Message CardFile::saveFailureMessage(const QString& path, const CardError& error)
{
    QString text = QStringLiteral("Не удалось сохранить технологическую карту в файл «%1».")
                       .arg(QFileInfo(path).fileName());
    if (!error.detail().isEmpty())
        text += QLatin1Char('\n') + error.detail();
    return {QStringLiteral("Ошибка при сохранении"), text};
}
