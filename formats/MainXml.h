#pragma once

#include "TitlePageData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// "Main.xml", the title page entry of a card file. Despite its name it is a
// line-oriented text: every tag and every value stands alone on its own line,
// lines end in CR LF, and the reader works by line positions, comparing only
// the closing lines of the row groups and the equipment lines.
//
// The text is Windows-1251 when every character fits and UTF-8 with a
// byte-order mark otherwise; the reader accepts both (and UTF-16 with a
// byte-order mark). Values are written unescaped, except that a line break
// inside a value becomes a blank and a value that would read as one of the
// compared lines gets a private-use mark (U+E000) in front; files written
// in the ANSI code page can hold no such mark, so they read as they always
// did.
class MainXml
{
public:
    static constexpr qint64 kMaxBytes = 8LL * 1024 * 1024;
    static constexpr char16_t kEscapeMark = u'\uE000';

    // The lines of the entry, without line ends.
    static QStringList lines(const TitlePageData& data);
    // The encoded entry.
    static QByteArray write(const TitlePageData& data);

    // Reads the entry into `data` as the Open command leaves the form: every
    // single field set from its line, rows added one by one for the values of
    // each group (the rest hidden with the row prompt), the equipment boxes
    // ticked. A date that reads in none of the known forms leaves today's
    // date. On failure (too few lines, a broken encoding, too large) `data`
    // is untouched and `error` says why in Russian.
    static bool read(const QByteArray& bytes, TitlePageData& data, QString* error = nullptr);
    static bool readLines(const QStringList& lines, TitlePageData& data, QString* error = nullptr);

    // The date forms tried on reading, the card's own first.
    static QDate parseDate(const QString& text);
};
