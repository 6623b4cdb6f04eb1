#pragma once

#include "SecureTransfer.h"

#include <QString>

#include <functional>

// The download helper of the update check: fetches `fileURL` into
// `localFile` (created or overwritten) in 1024-byte blocks and returns true
// when the resource was read to its end and written completely. Any earlier
// copy of the local file is removed first, and nothing is left behind on
// failure, so a stale copy is never read.
//
// It returns only when the transfer has ended, but keeps the event loop
// running meanwhile, so windows repaint and timers fire. `result`, when
// given, receives the reason of a failure (Canceled when the application
// began to quit).
struct InetFileOptions
{
    QByteArray userAgent;                       // the running program's file name when empty
    QList<QSslCertificate> extraCaCertificates; // trusted besides the system's
    int timeoutMs = 30000;
    qint64 maxBytes = 64 * 1024;
    // Told the transfer when it starts and nullptr when it has ended, so
    // that its owner can cancel the wait (it then ends as Canceled).
    std::function<void(SecureTransfer*)> running;
};

bool GetInetFile(const QString& fileURL, const QString& localFile, const InetFileOptions& options = {},
                 SecureTransfer::Error* result = nullptr);
