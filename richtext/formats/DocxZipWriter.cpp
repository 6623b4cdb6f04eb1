/*
 * Writes a ZIP archive in a single pass. Each addFile() computes the CRC, compresses the data in
 * memory and writes the local header and payload straight to the device, remembering the entry's
 * fields and offset; finish() then writes the central directory and end record from those
 * remembered entries. m_offset counts every byte written, so the device must be positioned where
 * the archive begins. The first error is kept and makes every later call fail, and the 32-bit ZIP
 * limits on sizes, offsets and entry count are checked before an entry is written.
 */
#include "richtext/formats/DocxZipWriter.h"

#include <QIODevice>

#include <zlib.h>

#include <limits>

namespace rt {

namespace {

// 1980-01-01 00:00:00, the earliest MS-DOS time: a fixed stamp keeps the
// output identical for identical input.
constexpr quint16 kDosTime = 0;
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr quint16 kVersionNeeded = 20; // 2.0: Deflate
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflate = 8;
constexpr quint64 kZip32Limit = std::numeric_limits<quint32>::max();

// Little-endian, as ZIP requires: 0x1234 becomes the bytes 34 12.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// The fields the local header and the central directory share, from the
// version needed to the length of the extra field.
void putEntryFields(QByteArray& out, quint16 method, quint32 crc, quint32 compressedSize, quint32 size,
                    const QByteArray& name)
{
    put16(out, kVersionNeeded);
    put16(out, 0); // flags: sizes known, name in ASCII
    put16(out, method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, compressedSize);
    put32(out, size);
    put16(out, quint16(name.size()));
    put16(out, 0); // no extra field
}

// Raw Deflate (no zlib header), as ZIP stores it.
bool deflateRaw(const QByteArray& in, int level, QByteArray& out)
{
    z_stream zs{};
    // Negative window bits select raw Deflate without the zlib header and checksum; ZIP keeps its
    // own CRC.
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the worst-case output size, so a single deflate call with Z_FINISH can
    // complete the whole stream into this buffer.
    out.resize(qsizetype(deflateBound(&zs, uLong(in.size()))));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Read before deflateEnd frees the stream state; the buffer is then cut down to the bytes
    // actually produced.
    const uLong produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    out.resize(qsizetype(produced));
    return true;
}

} // namespace

// Levels outside 1..9 are clamped, e.g. 0 becomes 1 and 12 becomes 9.
DocxZipWriter::DocxZipWriter(QIODevice* device, int level) : m_device(device), m_level(qBound(1, level, 9)) {}

bool DocxZipWriter::fail(const QString& message)
{
    // Only the first message is kept, so errorString() reports the earliest failure.
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

bool DocxZipWriter::writeBytes(const QByteArray& bytes)
{
    // A short write counts as failure; m_offset advances only on full writes, so the offsets
    // recorded for the directory match the bytes on the device.
    if (m_device->write(bytes) != bytes.size()) {
        const QString reason = m_device->errorString();
        return fail(reason.isEmpty() ? QStringLiteral("Ошибка записи файла.")
                                     : QStringLiteral("Ошибка записи файла: ") + reason);
    }
    m_offset += quint64(bytes.size());
    return true;
}

bool DocxZipWriter::addFile(const QString& name, const QByteArray& data)
{
    if (!m_error.isEmpty() || m_finished)
        return false;
    // Sizes and offsets go into 32-bit fields and the entry count into 16-bit fields of the end
    // record, so a value at or above these limits fails before the entry is started.
    if (quint64(data.size()) >= kZip32Limit || m_offset >= kZip32Limit || m_entries.size() >= 0xffff)
        return fail(QStringLiteral("Документ слишком велик для записи в формате DOCX."));

    Entry e;
    e.name = name.toUtf8();
    e.size = quint32(data.size());
    // The CRC is taken over the uncompressed data, which is what readers check after inflating.
    e.crc = quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    // Taken before the header is written: the directory points back to where this local header
    // starts.
    e.offset = quint32(m_offset);

    QByteArray packed;
    if (!deflateRaw(data, m_level, packed))
        return fail(QStringLiteral("Не удалось сжать данные документа."));
    const QByteArray* payload = &packed;
    e.method = kMethodDeflate;
    // Compression that does not shrink the data is discarded, e.g. a 1000-byte JPEG that deflates
    // to 1010 bytes is stored as is, with method 0.
    if (packed.size() >= data.size()) {
        payload = &data;
        e.method = kMethodStored;
    }
    e.compressedSize = quint32(payload->size());

    QByteArray header;
    // 30 bytes is the fixed part of a local header: the 4-byte signature plus the 26 bytes of
    // putEntryFields.
    header.reserve(30 + e.name.size());
    put32(header, 0x04034b50);
    putEntryFields(header, e.method, e.crc, e.compressedSize, e.size, e.name);
    header.append(e.name);
    if (!writeBytes(header) || !writeBytes(*payload))
        return false;
    m_entries.push_back(std::move(e));
    return true;
}

bool DocxZipWriter::finish()
{
    // A second finish() after success returns true without writing again; after an error it
    // returns false.
    if (!m_error.isEmpty() || m_finished)
        return m_error.isEmpty();
    const quint64 directoryOffset = m_offset;
    QByteArray dir;
    for (const Entry& e : m_entries) {
        put32(dir, 0x02014b50);
        put16(dir, kVersionNeeded); // made by: MS-DOS, 2.0
        putEntryFields(dir, e.method, e.crc, e.compressedSize, e.size, e.name);
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, 0); // external attributes
        put32(dir, e.offset);
        dir.append(e.name);
    }
    // The end record holds the directory's size and offset in 32 bits each, so the directory's end
    // must stay below the limit too.
    if (directoryOffset + quint64(dir.size()) >= kZip32Limit)
        return fail(QStringLiteral("Документ слишком велик для записи в формате DOCX."));
    const quint32 directorySize = quint32(dir.size());
    put32(dir, 0x06054b50);
    put16(dir, 0); // this disk
    put16(dir, 0); // disk with the directory
    // The entry count on this disk and in total, which are the same for a single-disk archive.
    put16(dir, quint16(m_entries.size()));
    put16(dir, quint16(m_entries.size()));
    put32(dir, directorySize);
    put32(dir, quint32(directoryOffset));
    put16(dir, 0); // comment
    if (!writeBytes(dir))
        return false;
    // Marks the archive complete, so addFile() refuses any further entries.
    m_finished = true;
    return true;
}

} // namespace rt
