#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The container of card and autosave files: a single-volume ZIP archive
// without Zip64 extensions whose entries are compressed with Deflate at the
// fastest level, encrypted with WinZip AES-256 under the card password and
// stored under bare names. Built on libarchive; archives are assembled and
// read in memory, nothing passes through files of the temporary directory.
//
// Reading treats the archive as hostile: its size, the number of entries and
// every entry's size and compression ratio are bounded, every entry name must
// be a bare file name, and each way of failing has its own Error.
class CardArchive
{
public:
    struct Entry
    {
        QString name; // a bare name, e.g. "Main.xml"
        QByteArray data;
    };

    enum class Error {
        None,
        Empty,           // no bytes at all
        NotAnArchive,    // no ZIP structure found
        Damaged,         // truncated, damaged central directory, inconsistent entry
        BadEntryName,    // an entry with a path, "..", a drive or a control character
        DuplicateEntry,  // two entries under one name (letter case aside)
        TooManyEntries,  // more than kMaxEntries
        ArchiveTooLarge, // more than kMaxArchiveBytes
        EntryTooLarge,   // an entry over kMaxEntryBytes uncompressed
        CompressionBomb, // more than kMaxCompressionRatio times the archive's size
        WrongPassword,   // the card password does not open an entry
        ChecksumError,   // CRC or authentication code wrong: the data changed
        WriteFailed,     // the archive could not be written
    };

    static constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;
    // Room for the five entries of an autosave file at their largest.
    static constexpr qint64 kMaxArchiveBytes = 5 * kMaxEntryBytes + 16LL * 1024 * 1024;
    static constexpr int kMaxEntries = 256;
    static constexpr int kMaxCompressionRatio = 1000;

    explicit CardArchive(const QString& password);

    // Writes a new archive holding `entries` in the given order to an open
    // device. On failure the device may hold an incomplete archive.
    bool write(QIODevice* device, const QList<Entry>& entries);
    QByteArray toByteArray(const QList<Entry>& entries); // empty on failure

    // Reads the entries named in `wanted` (names compare without regard to
    // letter case, as the file system of the Windows edition did) into
    // `found`, keyed by the spelling in `wanted`. A wanted entry that is
    // absent is simply not in `found`; other entries with good names are
    // skipped without being decompressed. On failure `found` is untouched.
    bool read(const QByteArray& archive, const QStringList& wanted, QHash<QString, QByteArray>& found);

    Error error() const { return m_error; }
    // The entry the failure concerns, when it concerns one.
    QString errorEntry() const { return m_errorEntry; }
    // A Russian description for the user; empty after success.
    QString errorString() const { return m_errorString; }

    // The Russian description of a failure.
    static QString describe(Error error, const QString& entry = QString());

    // A plain file name: not empty, not "." or "..", no directory separator,
    // no drive or stream colon, no control character.
    static bool isBareName(const QString& name);

private:
    bool fail(Error error, const QString& entry = QString(), const QString& detail = QString());
    void clearError();

    QByteArray m_password;
    Error m_error = Error::None;
    QString m_errorEntry;
    QString m_errorString;
};
