#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace rt {

// A picture file read for insertion into a document: PNG, JPEG, BMP or
// GIF, bounded in file size and in decoded size, so that a hostile or huge
// file cannot exhaust memory. BMP is kept as PNG (it is uncompressed).
class PictureFile
{
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024; // what a document may hold
    static constexpr qint64 kMaxPixels = 30'000'000;          // within Qt's 128 MB decoding limit

    // The file dialog filter of the readable pictures.
    static QString filter();

    bool read(const QString& path);
    bool read(QIODevice* device);

    // The encoded picture as it will be stored, its format ("png", "jpeg",
    // "gif") and the decoded image.
    QByteArray data() const { return m_data; }
    QString format() const { return m_format; }
    QImage image() const { return m_image; }
    // A Russian message when reading failed.
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& message);

    QByteArray m_data;
    QString m_format;
    QImage m_image;
    QString m_error;
};

} // namespace rt
