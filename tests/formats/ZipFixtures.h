#pragma once

// Hand-made ZIP archives for the card file tests: raw libarchive writing with
// any options and any entry names, so that a test can build what the card
// writer refuses to (paths, duplicates, thousands of entries, bombs).

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

namespace zipfix {

struct RawEntry
{
    QByteArray name;
    QByteArray data;
};

// `options` as libarchive takes them, e.g. "zip:compression-level=9";
// an empty password writes no encryption.
inline QByteArray makeZip(const QList<RawEntry>& entries, const char* options = "",
                          const QByteArray& password = QByteArray())
{
    QByteArray out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (*options)
        archive_write_set_options(a, options);
    if (!password.isEmpty()) {
        archive_write_set_options(a, "zip:encryption=aes256");
        archive_write_set_passphrase(a, password.constData());
    }
    archive_write_set_bytes_per_block(a, 0);
    archive_write_open2(
        a, &out, nullptr,
        [](archive*, void* context, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray*>(context)->append(static_cast<const char*>(buffer), qsizetype(length));
            return la_ssize_t(length);
        },
        nullptr, nullptr);
    for (const RawEntry& e : entries) {
        archive_entry* h = archive_entry_new();
        archive_entry_copy_pathname(h, e.name.constData());
        archive_entry_set_filetype(h, AE_IFREG);
        archive_entry_set_perm(h, 0644);
        archive_entry_set_size(h, e.data.size());
        archive_write_header(a, h);
        archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(h);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// The entry names of an archive in their stored order (no passphrase needed).
inline QList<QByteArray> entryNames(const QByteArray& zip)
{
    QList<QByteArray> names;
    archive* a = archive_read_new();
    archive_read_support_format_zip_seekable(a);
    if (archive_read_open_memory(a, zip.constData(), size_t(zip.size())) == ARCHIVE_OK) {
        archive_entry* h = nullptr;
        while (archive_read_next_header(a, &h) == ARCHIVE_OK)
            names << QByteArray(archive_entry_pathname(h));
    }
    archive_read_free(a);
    return names;
}

// The 7z tool of p7zip-full; empty when it is not installed.
inline QString sevenZip()
{
    return QStandardPaths::findExecutable(QStringLiteral("7z"));
}

struct RunResult
{
    int exitCode = -1;
    QString output;
};

inline RunResult run7z(const QStringList& arguments, const QString& workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sevenZip(), arguments);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

} // namespace zipfix
