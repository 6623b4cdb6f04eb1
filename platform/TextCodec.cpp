/*
 * Converts between QString and Windows-1251, UTF-8 and UTF-16 bytes, doing Windows-1251 with a
 * table and range arithmetic rather than a system codec. decode checks for a byte-order mark
 * first. Without one it takes UTF-8 only when a high byte exists and the whole input validates,
 * and otherwise uses Windows-1251. encodeAnsiOrUtf8 runs its Windows-1251 candidate back through
 * decode and keeps it only when the text comes back unchanged.
 */
#include "TextCodec.h"

#include <QStringDecoder>

#include <array>

namespace {

// Unicode code points of the bytes 0x80..0xFF in Windows-1251. 0x98 is
// unassigned; it maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// ASCII maps to itself, and the range test yields bytes 0xC0..0xFF arithmetically: U+0411 gives
// 0xC0 + 1 = 0xC1. Any other unit is looked up only among the table entries for bytes 0x80..0xBF.
// A result of -1 means no byte exists.
int byteFor(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    for (int i = 0; i < 64; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

// UTF-16 text; a surrogate without its pair, which no encoding can write
// back, becomes U+FFFD as any other undecodable input does.
QString fromUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    // A valid high-low pair is stepped over by the extra ++i. Any other surrogate, such as a lone
    // low one or a high one at the end, is replaced in place, so the length never changes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

bool TextCodec::fitsWindows1251(const QString& text)
{
    for (QChar ch : text) {
        if (byteFor(ch.unicode()) < 0)
            return false;
    }
    return true;
}

QByteArray TextCodec::toWindows1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = byteFor(ch.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QString TextCodec::fromWindows1251(const QByteArray& bytes)
{
    QString out;
    // Each byte gives one unit and every byte has a mapping, so the string is sized once and
    // filled through a raw pointer.
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

bool TextCodec::isValidUtf8(const QByteArray& bytes)
{
    // Stateless, so a sequence cut off at the end is not held over as pending input for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the decoder runs on conversion
    return !decoder.hasError();
}

QByteArray TextCodec::encodeAnsiOrUtf8(const QString& text)
{
    if (fitsWindows1251(text)) {
        // Windows-1251 bytes that happen to form UTF-8 or begin with a
        // byte-order mark ("Р«", "яю") would be read back as other text.
        const QByteArray ansi = toWindows1251(text);
        if (decode(ansi) == text)
            return ansi;
    }
    // The mark sends decode straight to its UTF-8 branch, so these bytes are never sniffed as
    // Windows-1251.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString TextCodec::decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16(bytes.mid(2), QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return fromUtf16(bytes.mid(2), QStringDecoder::Utf16BE);
    // Pure ASCII skips the UTF-8 check because the Windows-1251 path yields the same text. Bytes
    // 0xD0 0x9F validate as UTF-8, while a lone 0xE0 does not and is read as Windows-1251.
    bool multiByte = false;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    }
    if (multiByte && isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromWindows1251(bytes);
}
