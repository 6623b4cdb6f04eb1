#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;

// Reads the common subset of RTF that word processors write for short
// documents into a QTextCursor: paragraphs with their alignment and spacing, line breaks,
// tabs, bold, italic, underline, strike-out, font size and text colour, and
// text in Windows-1251 or -1252 (by \ansicpg and font character sets) or as
// \uN characters. Pictures, objects, fields' instructions, headers, tables
// of fonts, styles and the like are skipped; tables come out as tabbed lines.
//
// The input is treated as hostile: its size, group depth, control word and
// number lengths and the amount of text produced are bounded, and every byte
// sequence is consumed in linear time.
class RtfReader
{
public:
    static constexpr qsizetype kMaxInput = 8 * 1024 * 1024;
    static constexpr qsizetype kMaxOutput = 1024 * 1024; // characters
    static constexpr int kMaxParagraphs = 20000;         // each costs a text block
    static constexpr int kMaxDepth = 100;

    // False when the bytes are not RTF; the cursor is then left untouched.
    bool read(const QByteArray& rtf, QTextCursor& cursor);

    QString errorString() const { return m_error; }
    // Text was cut off at one of the limits.
    bool truncated() const { return m_truncated; }

    static bool looksLikeRtf(const QByteArray& bytes);

private:
    QString m_error;
    bool m_truncated = false;
};
