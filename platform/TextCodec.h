#pragma once

#include <QByteArray>
#include <QString>

// Conversions between text and the byte forms that card files, settings and
// phrase lists use: the Russian ANSI code page (Windows-1251) and UTF-8.
//
// Files that the Windows edition writes in the ANSI code page are written in
// Windows-1251 when every character fits, otherwise in UTF-8 with a
// byte-order mark, so that nothing the user typed is ever lost.
class TextCodec
{
public:
    static bool fitsWindows1251(const QString& text);
    // Characters outside the code page become '?'; use only where loss is intended.
    static QByteArray toWindows1251(const QString& text);
    static QString fromWindows1251(const QByteArray& bytes);

    static bool isValidUtf8(const QByteArray& bytes);

    // Windows-1251 when every character fits and the bytes read back as the
    // same text, otherwise UTF-8 with a BOM.
    static QByteArray encodeAnsiOrUtf8(const QString& text);

    // Honours a UTF-8 or UTF-16 byte-order mark; without one, bytes that form
    // valid UTF-8 with at least one multi-byte sequence are UTF-8, anything
    // else is Windows-1251 (every byte decodes, so reading never fails).
    // Undecodable input (a surrogate without its pair too) becomes U+FFFD.
    static QString decode(const QByteArray& bytes);
};
