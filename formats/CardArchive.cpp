/*
 * Implements the card container on libarchive. `write` checks every entry's name and size, then
 * streams an encrypted ZIP through the `writeToDevice` callback into the caller's device, and
 * `toByteArray` runs it into a memory buffer. `read` opens a byte array, walks the entries through
 * the central directory, checks each header and decompresses only the wanted ones within the size
 * and ratio bounds. Each public operation starts with `clearError`, and every failure goes through
 * `fail`, which records the error, the entry and the Russian text from `describe`. Only the last
 * call's outcome is kept.
 */
#include "CardArchive.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// Deleter for `std::unique_ptr`, so the reader is freed on every early return from `read`.
struct ReadHandle
{
    void operator()(archive* a) const { archive_read_free(a); }
};
// Deleter for `std::unique_ptr`, so the writer is freed on every return from `write`, including
// the failure returns.
struct WriteHandle
{
    void operator()(archive* a) const { archive_write_free(a); }
};

// Where the writer puts its blocks.
struct Sink
{
    // Not owned. It must already be open for writing, because the archive is opened without open
    // or close callbacks.
    QIODevice* device = nullptr;
    // Set only by `writeToDevice` on a short write. Failures then report the device's own reason
    // instead of libarchive's generic text.
    QString error;
};

// libarchive's write callback. Anything short of the full length counts as failure: it records the
// device's message, sets EIO on the archive and returns -1, which makes the pending libarchive
// call fail.
la_ssize_t writeToDevice(archive* a, void* context, const void* buffer, size_t length)
{
    auto* sink = static_cast<Sink*>(context);
    const qint64 written = sink->device->write(static_cast<const char*>(buffer), qint64(length));
    if (written != qint64(length)) {
        sink->error = sink->device->errorString();
        archive_set_error(a, EIO, "write failed");
        return -1;
    }
    return la_ssize_t(length);
}

// Returns an empty string when libarchive has no message.
QString libarchiveMessage(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QString();
}

// libarchive reports the kind of an entry's read failure only in its message.
CardArchive::Error classifyDataFailure(archive* a)
{
    // Checked in order: a message mentioning "passphrase" in any letter case is WrongPassword even
    // if it also mentions CRC. "CRC" or "Authentication" is ChecksumError. Anything else,
    // including an empty message, is Damaged.
    const QString message = libarchiveMessage(a);
    if (message.contains(QLatin1String("passphrase"), Qt::CaseInsensitive))
        return CardArchive::Error::WrongPassword;
    if (message.contains(QLatin1String("CRC"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("Authentication"), Qt::CaseInsensitive))
        return CardArchive::Error::ChecksumError;
    return CardArchive::Error::Damaged;
}

// A raw entry name from the archive: bytes of the OEM code page or UTF-8,
// judged on its bytes so that letters of any code page pass.
bool isBareRawName(const QByteArray& raw)
{
    // Rejects a name that would name nothing or a directory step.
    if (raw.isEmpty() || raw == "." || raw == "..")
        return false;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F are control characters. Slash, backslash and colon would carry
        // a directory, a drive or a stream. Bytes from 0x80 up pass, so "Main.xml" and non-Latin
        // names are accepted, while "a/b" and "C:x" are refused.
        if (b < 0x20 || b == 0x7F || b == '/' || b == '\\' || b == ':')
            return false;
    }
    return true;
}

} // namespace

// Kept as UTF-8 bytes because libarchive takes the passphrase as a C string.
CardArchive::CardArchive(const QString& password) : m_password(password.toUtf8()) {}

void CardArchive::clearError()
{
    m_error = Error::None;
    m_errorEntry.clear();
    m_errorString.clear();
}

// Always returns false, so callers can write `return fail(...)`. The detail follows the standard
// text after one space.
bool CardArchive::fail(Error error, const QString& entry, const QString& detail)
{
    m_error = error;
    m_errorEntry = entry;
    m_errorString = describe(error, entry);
    if (!detail.isEmpty())
        m_errorString += QLatin1Char(' ') + detail;
    return false;
}

// Size limits are shown in megabytes. kMaxEntryBytes gives 64, and kMaxArchiveBytes gives 5 × 64 +
// 16 = 336. For example, EntryTooLarge for "Main.xml" reads "...файл «Main.xml» слишком велик
// (больше 64 МБ)."
QString CardArchive::describe(Error error, const QString& entry)
{
    using E = CardArchive::Error;
    const QString quoted = QStringLiteral("«%1»").arg(entry);
    switch (error) {
    case E::None:
        return QString();
    case E::Empty:
        return QStringLiteral("Файл пуст.");
    case E::NotAnArchive:
        return QStringLiteral("Файл не является архивом технологической карты.");
    case E::Damaged:
        return entry.isEmpty() ? QStringLiteral("Архив повреждён.")
                               : QStringLiteral("Архив повреждён: не читается файл %1.").arg(quoted);
    case E::BadEntryName:
        return QStringLiteral("Архив повреждён: недопустимое имя файла в архиве %1.").arg(quoted);
    case E::DuplicateEntry:
        return QStringLiteral("Архив повреждён: файл %1 встречается в архиве дважды.").arg(quoted);
    case E::TooManyEntries:
        return QStringLiteral("Архив повреждён: в нём слишком много файлов (больше %1).")
            .arg(CardArchive::kMaxEntries);
    case E::ArchiveTooLarge:
        return QStringLiteral("Файл слишком велик для технологической карты (больше %1 МБ).")
            .arg(CardArchive::kMaxArchiveBytes / (1024 * 1024));
    case E::EntryTooLarge:
        return QStringLiteral("Архив повреждён: файл %1 слишком велик (больше %2 МБ).")
            .arg(quoted)
            .arg(CardArchive::kMaxEntryBytes / (1024 * 1024));
    case E::CompressionBomb:
        return QStringLiteral("Архив повреждён: файл %1 распаковывается в недопустимо большой объём.")
            .arg(quoted);
    case E::WrongPassword:
        return QStringLiteral("Неверный пароль файла технологической карты (файл %1).").arg(quoted);
    case E::ChecksumError:
        return QStringLiteral("Ошибка контрольной суммы файла %1: данные повреждены.").arg(quoted);
    case E::WriteFailed:
        return QStringLiteral("Не удалось записать архив.");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// Checks Unicode control characters first. A C1 control such as U+0085 encodes in UTF-8 as bytes
// 0xC2 0x85, both at or above 0x80, which the byte check below would let through.
bool CardArchive::isBareName(const QString& name)
{
    for (QChar ch : name) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    return isBareRawName(name.toUtf8());
}

// All entries are validated before anything is written. A bad name, an oversized entry or an empty
// password therefore returns before a single byte reaches the device.
bool CardArchive::write(QIODevice* device, const QList<Entry>& entries)
{
    clearError();
    if (m_password.isEmpty())
        return fail(Error::WriteFailed, QString(),
                    QStringLiteral("Не задан пароль файлов технологических карт."));
    for (const Entry& entry : entries) {
        if (!isBareName(entry.name))
            return fail(Error::BadEntryName, entry.name);
        if (entry.data.size() > kMaxEntryBytes)
            return fail(Error::EntryTooLarge, entry.name);
    }

    std::unique_ptr<archive, WriteHandle> a(archive_write_new());
    Sink sink{device, QString()};
    // Prefers the device's message captured in the sink, so a full disk is reported as such rather
    // than as libarchive's generic failure.
    const auto libraryFailure = [&](const QString& entry = QString()) {
        return fail(Error::WriteFailed, entry,
                    sink.error.isEmpty() ? libarchiveMessage(a.get()) : sink.error);
    };
    // Bytes in the last block set to 1 leaves the final block unpadded, so the output ends with
    // the archive's own last byte instead of being rounded up to 64 KiB.
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_set_options(a.get(), "zip:compression=deflate,zip:compression-level=1,"
                                           "zip:encryption=aes256,zip:!zip64") != ARCHIVE_OK ||
        archive_write_set_passphrase(a.get(), m_password.constData()) != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(a.get(), 64 * 1024) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK)
        return libraryFailure();
    if (archive_write_open2(a.get(), &sink, nullptr, writeToDevice, nullptr, nullptr) != ARCHIVE_OK)
        return libraryFailure();

    // One timestamp for every entry of the archive.
    const time_t now = time_t(QDateTime::currentSecsSinceEpoch());
    for (const Entry& entry : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> header(archive_entry_new(),
                                                                             archive_entry_free);
        const QByteArray name = entry.name.toUtf8();
        archive_entry_copy_pathname(header.get(), name.constData());
        archive_entry_set_filetype(header.get(), AE_IFREG);
        archive_entry_set_perm(header.get(), 0644);
        // The declared size is stored in the header. `read` later compares it against the
        // decompressed length.
        archive_entry_set_size(header.get(), entry.data.size());
        archive_entry_set_mtime(header.get(), now, 0);
        if (archive_write_header(a.get(), header.get()) != ARCHIVE_OK)
            return libraryFailure(entry.name);
        qint64 done = 0;
        // `archive_write_data` may take fewer bytes than offered, so the loop resumes at `done`. A
        // zero or negative count is treated as failure, which also keeps the loop from spinning.
        while (done < entry.data.size()) {
            const la_ssize_t n =
                archive_write_data(a.get(), entry.data.constData() + done, size_t(entry.data.size() - done));
            if (n <= 0)
                return libraryFailure(entry.name);
            done += n;
        }
        if (archive_write_finish_entry(a.get()) != ARCHIVE_OK)
            return libraryFailure(entry.name);
    }
    // Closing writes the central directory. If it fails, the device holds an archive that `read`
    // will refuse.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return libraryFailure();
    return true;
}

// On failure the partially written bytes are dropped and an empty array is returned.
QByteArray CardArchive::toByteArray(const QList<Entry>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write(&buffer, entries))
        return QByteArray();
    return bytes;
}

// Both byte-count checks run before libarchive sees the data.
bool CardArchive::read(const QByteArray& bytes, const QStringList& wanted, QHash<QString, QByteArray>& found)
{
    clearError();
    if (bytes.isEmpty())
        return fail(Error::Empty);
    if (bytes.size() > kMaxArchiveBytes)
        return fail(Error::ArchiveTooLarge);

    // Only the central directory is trusted: a stream read from the local
    // headers would accept a truncated archive.
    std::unique_ptr<archive, ReadHandle> a(archive_read_new());
    archive_read_support_format_zip_seekable(a.get());
    if (!m_password.isEmpty())
        archive_read_add_passphrase(a.get(), m_password.constData());
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Lets the fuzzer change stored entries without mending their CRC.
    archive_read_set_options(a.get(), "zip:ignorecrc32");
#endif
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        // Without an end record libarchive does not see a ZIP at all; a file
        // that starts like one or has an end record is a damaged archive.
        const bool looksLikeZip = bytes.startsWith("PK\x03\x04") || bytes.contains("PK\x05\x06");
        return fail(looksLikeZip ? Error::Damaged : Error::NotAnArchive);
    }

    // The ratio bound covers the sum over all wanted entries, not each entry alone. A 10 KB
    // archive may yield at most 10 MB in total.
    const qint64 producedLimit = qint64(kMaxCompressionRatio) * bytes.size();
    qint64 produced = 0;
    int count = 0;
    // Holds case-folded names of every entry, skipped ones included, so "MAIN.XML" after
    // "main.xml" fails even if neither is wanted.
    QSet<QString> seen;
    // Collected apart from `found`, which is filled only after the whole archive has passed, so a
    // failure leaves it untouched.
    QHash<QString, QByteArray> result;
    for (;;) {
        archive_entry* header = nullptr;
        const int status = archive_read_next_header(a.get(), &header);
        if (status == ARCHIVE_EOF)
            break;
        // Below ARCHIVE_WARN means ARCHIVE_FAILED or ARCHIVE_FATAL.
        if (status < ARCHIVE_WARN)
            return fail(Error::Damaged);
        // Every header counts, wanted or not, so the 257th entry fails.
        if (++count > kMaxEntries)
            return fail(Error::TooManyEntries);

        // A name that does not convert to the locale's character set comes
        // with a warning; any other warning is a local header that disagrees
        // with the central directory.
        const char* rawName = archive_entry_pathname(header);
        // The only warning let through is one with no locale name and no "Inconsistent" in the
        // message. That case continues with the UTF-8 name.
        if (status == ARCHIVE_WARN &&
            (rawName || libarchiveMessage(a.get()).contains(QLatin1String("Inconsistent"))))
            return fail(Error::Damaged, rawName ? QString::fromUtf8(rawName) : QString());
        if (!rawName)
            rawName = archive_entry_pathname_utf8(header);
        const QByteArray raw = rawName ? QByteArray(rawName) : QByteArray();
        const QString name = QString::fromUtf8(raw);
        // Directories, links and other non-regular entries are refused together with bad names.
        if (!isBareRawName(raw) || archive_entry_filetype(header) != AE_IFREG)
            return fail(Error::BadEntryName, name);
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            return fail(Error::DuplicateEntry, name);
        seen.insert(folded);

        // The match is case-insensitive. The result is stored under the spelling from `wanted`, so
        // the caller finds "Main.xml" even if the archive says "MAIN.XML".
        const auto match = std::find_if(wanted.begin(), wanted.end(), [&](const QString& w) {
            return w.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (match == wanted.end())
            continue; // the next header skips its data unread

        // A declared size over the limit is refused before any decompression. An unset size is
        // bounded only while the data is read.
        const bool sizeKnown = archive_entry_size_is_set(header);
        const qint64 declared = archive_entry_size(header);
        if (sizeKnown && declared > kMaxEntryBytes)
            return fail(Error::EntryTooLarge, name);
        QByteArray data;
        if (sizeKnown && declared > 0)
            data.reserve(declared);
        for (;;) {
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(a.get(), &block, &length, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r != ARCHIVE_OK)
                return fail(classifyDataFailure(a.get()), name);
            // Blocks must arrive back to back from offset 0. A gap or a jump, as from a sparse or
            // reordered entry, counts as damage.
            if (offset != data.size())
                return fail(Error::Damaged, name);
            // A per-entry running bound. It catches entries whose declared size was missing or
            // false.
            if (data.size() + qint64(length) > kMaxEntryBytes)
                return fail(Error::EntryTooLarge, name);
            produced += qint64(length);
            if (produced > producedLimit)
                return fail(Error::CompressionBomb, name);
            data.append(static_cast<const char*>(block), qsizetype(length));
        }
        // A decompressed length that differs from the declared size means truncated or altered
        // data.
        if (sizeKnown && declared != data.size())
            return fail(Error::Damaged, name);
        result.insert(*match, data);
    }
    // Only now is `found` touched. Its keys already present for other names stay as they were.
    for (auto it = result.begin(); it != result.end(); ++it)
        found.insert(it.key(), it.value());
    return true;
}
