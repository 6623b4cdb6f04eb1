/*
 * Downloads one address into a local file by running a SecureTransfer inside a nested event loop,
 * so the caller waits while windows still repaint. The helper's options are copied into transfer
 * options with a fixed 1024-byte block. Whatever ends the wait, the transfer's own error decides
 * the result.
 */
#include "GetInetFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

bool GetInetFile(const QString& fileURL, const QString& localFile, const InetFileOptions& options,
                 SecureTransfer::Error* result)
{
    // Removing the old copy first means a failed download leaves nothing behind that could be read
    // as fresh.
    QFile::remove(localFile);

    SecureTransfer::Options transferOptions;
    transferOptions.userAgent = options.userAgent.isEmpty()
                                    ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()
                                    : options.userAgent;
    transferOptions.extraCaCertificates = options.extraCaCertificates;
    transferOptions.blockSize = 1024;
    transferOptions.maxBytes = options.maxBytes;
    transferOptions.totalTimeoutMs = options.timeoutMs;

    SecureTransfer transfer(QUrl(fileURL), localFile, transferOptions);
    QEventLoop loop;
    QObject::connect(&transfer, &SecureTransfer::finished, &loop, &QEventLoop::quit);
    // The application quitting ends every event loop; the transfer is then dropped.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    transfer.start();
    if (options.running)
        options.running(&transfer);
    // Skipping exec when the transfer has already ended, for example because the callback
    // cancelled it, avoids waiting for a finished signal that has already passed.
    if (transfer.isRunning())
        loop.exec();
    if (options.running)
        options.running(nullptr);

    // The loop also ends on aboutToQuit with the transfer still running; cancelling then records
    // Canceled and removes any partial file.
    if (transfer.isRunning()) {
        transfer.cancel();
    }
    if (result)
        *result = transfer.error();
    return transfer.error() == SecureTransfer::Error::None;
}
