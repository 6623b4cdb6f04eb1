/*
 * Loads a picture for insertion. read(path) opens the file and hands it to read(device), which
 * bounds the bytes read and identifies the format from the content through QImageReader. It checks
 * the pixel count from the header before decoding, then decodes. On success the stored bytes,
 * format name and image are all set; on any failure fail() clears all three and keeps a message.
 */
#include "richtext/formats/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace rt {

QString PictureFile::filter()
{
    return QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp *.gif)");
}

bool PictureFile::fail(const QString& message)
{
    m_data.clear();
    m_format.clear();
    m_image = QImage();
    m_error = message;
    return false;
}

bool PictureFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, file.errorString()));
    return read(&file);
}

bool PictureFile::read(QIODevice* device)
{
    m_error.clear();
    if (device->size() > kMaxFileBytes)
        return fail(
            QStringLiteral("Файл изображения слишком большой (более %1 МБ).").arg(kMaxFileBytes >> 20));
    // Reading one byte beyond the limit shows a device larger than its size() reported, without
    // holding more than that.
    QByteArray bytes = device->read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return fail(
            QStringLiteral("Файл изображения слишком большой (более %1 МБ).").arg(kMaxFileBytes >> 20));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // No file name reaches the reader, so the format comes from the bytes: a PNG named .jpg is
    // still read as PNG.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "gif")
        return fail(QStringLiteral("Файл не является изображением PNG, JPEG, BMP или GIF."));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("Не удалось прочитать изображение: файл повреждён."));
    // size() reads only the header, and the product is taken in 64 bits: 6000 × 5000 = 30,000,000
    // is accepted, while 6000 × 5001 is refused before any pixels are decoded.
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return fail(QStringLiteral("Изображение слишком большое (%1 × %2 точек).")
                        .arg(size.width())
                        .arg(size.height()));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("Не удалось прочитать изображение: %1").arg(reader.errorString()));

    // BMP data is re-encoded as PNG, and the PNG must also fit within the file limit.
    if (format == "bmp") {
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "PNG") || png.size() > kMaxFileBytes)
            return fail(QStringLiteral("Изображение слишком большое."));
        m_data = png;
        m_format = QStringLiteral("png");
    } else {
        m_data = bytes;
        // 'jpg' and 'jpeg' both end up as 'jpeg', so format() is only ever 'png', 'jpeg' or 'gif'.
        m_format = format == "jpg" ? QStringLiteral("jpeg") : QString::fromLatin1(format);
    }
    m_image = image;
    return true;
}

} // namespace rt
