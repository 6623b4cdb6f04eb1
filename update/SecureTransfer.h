#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTPS GET of an address into a local file, the way the update client
// needs it: HTTPS only with the certificate always verified, redirects to
// anything but HTTPS refused, no cache in either direction, the system's
// proxy settings, the body read in fixed blocks with a size limit, and
// timeouts for the whole transfer and for a silent server.
//
// The local file is created (or truncated) only once the server has
// answered with a success status; when the transfer then fails or is
// cancelled, the file is removed. Runs on the event loop; `finished` is
// emitted exactly once after `start`, never from inside `start`. Delete the
// object with deleteLater() when doing so from one of its own signals.
class SecureTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Error {
        None,
        Session, // no TLS support in this system
        Open,    // the address could not be opened: bad address, no connection, certificate, status, redirect
        LocalFile, // the local file could not be created
        Write,     // writing the local file failed midway
        Read,      // the connection failed after the body had started
        TooLarge,  // the body exceeds the limit
        Timeout,   // nothing arrived for too long, or the whole transfer took too long
        Canceled,
    };

    struct Options
    {
        QByteArray userAgent;
        QList<QSslCertificate> extraCaCertificates;
        qint64 blockSize = 4096;
        qint64 maxBytes = 0;    // 0: no limit
        int totalTimeoutMs = 0; // 0: none
        int idleTimeoutMs = 0;  // 0: none; restarted whenever bytes arrive
        bool noCacheHeader = false;
    };

    SecureTransfer(const QUrl& url, const QString& localFile, const Options& options,
                   QObject* parent = nullptr);
    ~SecureTransfer() override;

    void start();
    // Stops a running transfer; it finishes with Error::Canceled.
    void cancel();

    bool isRunning() const { return m_running; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The server answered and the local file was created.
    bool bodyStarted() const { return m_bodyStarted; }
    qint64 received() const { return m_received; }
    // The announced length; 0 when the server sent none.
    qint64 contentLength() const { return m_contentLength; }

Q_SIGNALS:
    void bodyStarting(qint64 contentLength);
    // After every block written to the file.
    void progress(qint64 received, qint64 contentLength);
    void finished();

private:
    void onMetaData();
    void onReadyRead();
    void onRedirected(const QUrl& url);
    void onReplyFinished();
    // 1: a success status, so the body may begin; 0: not known yet or a
    // redirect in progress; -1: the server refused.
    int statusVerdict() const;
    bool beginBody();
    void fail(Error error, const QString& text);
    void complete();

    QUrl m_url;
    QString m_localFile;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QByteArray m_buffer;
    QTimer m_totalTimer;
    QTimer m_idleTimer;
    qint64 m_received = 0;
    qint64 m_contentLength = 0;
    bool m_running = false;
    bool m_bodyStarted = false;
    Error m_error = Error::None;
    QString m_errorString;
};
