#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// A phrase list file: the ready phrases of one phrase menu. The file is
// plain ASCII: Base64 (standard alphabet) of UTF-8 text holding one phrase
// per line. Reading is tolerant, as the lists may have been edited by hand:
// blanks, line breaks and any other character outside the Base64 alphabet
// (the padding too) are skipped; lines end with CR LF, CR or LF; a break at
// the very end starts no phrase; bytes that are not UTF-8 become replacement
// characters; byte-order marks at the start of the text are skipped. Writing
// gives the canonical form: every phrase followed by CR LF, the Base64 text
// in lines of 76 characters, each line followed by CR LF. The input is
// bounded (size, number and length of phrases), so a hostile file cannot
// stall the menus built from it.
//
// Plain Qt Core, so that the build tool encoding the shipped lists can use
// it as it is.
class PhraseListFile
{
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static constexpr int kMaxPhrases = 5000;
    static constexpr int kMaxPhraseLength = 4000;
    static constexpr int kLineLength = 76;

    // Reads everything from an open device, or from bytes. On failure
    // `phrases` is left as it was and errorString() says why.
    bool read(QIODevice* device, QStringList& phrases);
    bool read(const QByteArray& bytes, QStringList& phrases);
    // A missing or unreadable file is a failure too.
    bool readFile(const QString& path, QStringList& phrases);

    // Writes the canonical form. A line break inside a phrase would split it
    // into two, so it is written as a blank.
    bool write(const QStringList& phrases, QIODevice* device);
    // Replaces the file only once the whole new content is written.
    bool writeFile(const QString& path, const QStringList& phrases);
    static QByteArray encode(const QStringList& phrases);

    // A Russian message for the user; empty after success.
    QString errorString() const { return m_error; }

    // The building blocks, shared with the build tool.
    // Base64 decoding that skips every character outside the alphabet.
    static QByteArray decodeBase64(const QByteArray& text);
    // Lines split on CR LF, CR or LF; a break at the very end starts nothing.
    static QStringList splitLines(const QString& text);

private:
    bool fail(const QString& message);

    QString m_error;
};
