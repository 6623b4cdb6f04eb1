#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

namespace rt {

// Writes a plain ZIP archive (Deflate, no encryption) to a device, one whole
// entry at a time, for the parts of an Office Open XML package.
//
// Every entry is compressed in memory first, so the local header carries the
// real sizes and CRC (no data descriptors, no extra fields): the layout every
// office suite reads without complaint. Timestamps are fixed, so the same
// entries always give the same bytes. Entries that Deflate cannot shrink
// (pictures already compressed) are stored as they are.
class DocxZipWriter
{
public:
    // level: zlib compression level 1..9 (6 is zlib's default balance).
    explicit DocxZipWriter(QIODevice* device, int level = 6);

    // Adds one entry. The name is an ASCII path with forward slashes.
    bool addFile(const QString& name, const QByteArray& data);
    // Writes the central directory; the archive is complete after it.
    bool finish();

    QString errorString() const { return m_error; }

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint16 method = 0;
        quint32 offset = 0;
    };

    bool writeBytes(const QByteArray& bytes);
    bool fail(const QString& message);

    QIODevice* m_device;
    int m_level;
    quint64 m_offset = 0;
    std::vector<Entry> m_entries;
    QString m_error;
    bool m_finished = false;
};

} // namespace rt
