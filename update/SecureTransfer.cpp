/*
 * Implements one HTTPS download into a file as a sequence of steps driven by the reply's signals.
 * start() validates the address and sends the request. On metadata or data, statusVerdict()
 * decides, and only a success status lets beginBody() create the file. onReadyRead copies the body
 * in blocks under the size limit. The reply's end leads to complete() or fail(). These two are the
 * only places that clear m_running and emit finished, and both check m_running first, so finished
 * is emitted once.
 */
#include "SecureTransfer.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>

// With a warning threshold, the info messages written by fail() are hidden unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcTransfer, "sovarel.update.transfer", QtWarningMsg)

namespace {

// Whatever the desktop or the environment configures (the "preconfigured
// access" of the Windows edition), decided per request.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

// Extra trust anchors replace the system's on-demand lookup, so the
// system's list is added by hand; reading it takes a noticeable moment.
const QList<QSslCertificate>& systemCaCertificates()
{
    // The function-local static is filled once per process, on the first transfer that has extra
    // certificates.
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

} // namespace

SecureTransfer::SecureTransfer(const QUrl& url, const QString& localFile, const Options& options,
                               QObject* parent)
    : QObject(parent), m_url(url), m_localFile(localFile), m_options(options)
{
    // A block size of zero would make every read return nothing, so nothing would ever be copied;
    // 4096 is used instead.
    if (m_options.blockSize <= 0)
        m_options.blockSize = 4096;
    m_buffer.resize(m_options.blockSize);
    // Both timers are single-shot and are restarted by hand whenever progress is made.
    m_totalTimer.setSingleShot(true);
    m_idleTimer.setSingleShot(true);
    connect(&m_totalTimer, &QTimer::timeout, this,
            [this] { fail(Error::Timeout, QStringLiteral("the transfer took too long")); });
    connect(&m_idleTimer, &QTimer::timeout, this,
            [this] { fail(Error::Timeout, QStringLiteral("the server sent nothing for too long")); });
}

SecureTransfer::~SecureTransfer()
{
    // abort() can emit the reply's signals at once. Disconnecting first keeps them away from an
    // object that is being destroyed.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    // Destruction during a transfer removes the partial file as fail() would, but emits no
    // finished signal.
    if (m_running && m_bodyStarted) {
        m_file.close();
        QFile::remove(m_localFile);
    }
}

void SecureTransfer::start()
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_error = Error::None;
    m_errorString.clear();
    m_received = 0;
    m_contentLength = 0;
    m_bodyStarted = false;

    // Early failures are queued, so finished arrives only after start() has returned. m_running is
    // already true, so the queued fail() still takes effect.
    const auto failLater = [this](Error error, const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, error, text] { fail(error, text); }, Qt::QueuedConnection);
    };
    if (!QSslSocket::supportsSsl()) {
        failLater(Error::Session, QStringLiteral("TLS is not available on this system"));
        return;
    }
    // The scheme is compared case-insensitively. A valid URL with an empty host is refused as
    // well.
    if (!m_url.isValid() || m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        m_url.host().isEmpty()) {
        failLater(Error::Open, QStringLiteral("not an HTTPS address: %1").arg(m_url.toDisplayString()));
        return;
    }

    // Each transfer gets its own manager, owned here, with a proxy factory that asks the system
    // for every request.
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_manager->setProxyFactory(new SystemProxyFactory);

    QNetworkRequest request(m_url);
    // Always going to the network and never storing the answer keeps the cache out in both
    // directions.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Under the user-verified policy, each redirect waits until onRedirected approves it; at most
    // five are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    // The byte count must be that of the file itself, never of a compressed form.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_options.noCacheHeader) {
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
    }

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // setCaCertificates replaces the trust list, so the system list is joined to the extras.
    // Without extras, the default configuration keeps the system's own lookup.
    if (!m_options.extraCaCertificates.isEmpty())
        ssl.setCaCertificates(systemCaCertificates() + m_options.extraCaCertificates);
    request.setSslConfiguration(ssl);

    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &SecureTransfer::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &SecureTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::redirected, this, &SecureTransfer::onRedirected);
    connect(m_reply, &QNetworkReply::finished, this, &SecureTransfer::onReplyFinished);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the handshake fails. Kept for the error text.
        QStringList texts;
        for (const QSslError& e : errors)
            texts.append(e.errorString());
        // Kept for onReplyFinished, which prefers this text over the reply's generic error text.
        m_errorString = texts.join(QStringLiteral("; "));
    });

    // The idle timer starts now, so it also covers connecting and the handshake until the first
    // bytes arrive.
    if (m_options.totalTimeoutMs > 0)
        m_totalTimer.start(m_options.totalTimeoutMs);
    if (m_options.idleTimeoutMs > 0)
        m_idleTimer.start(m_options.idleTimeoutMs);
}

void SecureTransfer::cancel()
{
    fail(Error::Canceled, QStringLiteral("cancelled"));
}

// Examples: 200 gives 1; a 302 whose redirect is still being followed gives 0; a 302 on a reply
// that has ended gives -1; 404 gives -1; no status yet gives 0.
int SecureTransfer::statusVerdict() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return 0;
    const int code = status.toInt();
    if (code >= 200 && code < 300)
        return 1;
    if (code >= 300 && code < 400 && m_reply->isRunning())
        return 0;
    return -1;
}

void SecureTransfer::onMetaData()
{
    // Once the body has begun, later metadata changes are ignored, so the file is never reopened.
    if (!m_running || m_bodyStarted)
        return;
    const int verdict = statusVerdict();
    if (verdict < 0) {
        fail(Error::Open, QStringLiteral("the server answered %1")
                              .arg(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        return;
    }
    if (verdict > 0)
        beginBody();
}

bool SecureTransfer::beginBody()
{
    if (m_bodyStarted)
        return true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A missing or negative length counts as 0 (unknown), and then only the per-block check in
    // onReadyRead enforces the limit. With maxBytes 65536 and an announced length of 70000, the
    // transfer fails before any file is created.
    m_contentLength = length.isValid() ? qMax<qint64>(0, length.toLongLong()) : 0;
    if (m_options.maxBytes > 0 && m_contentLength > m_options.maxBytes) {
        fail(Error::TooLarge, QStringLiteral("the server announced %1 bytes").arg(m_contentLength));
        return false;
    }
    m_file.setFileName(m_localFile);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(Error::LocalFile, m_file.errorString());
        return false;
    }
    // The flag is set only after a successful open, so fail() removes only a file this transfer
    // created.
    m_bodyStarted = true;
    if (m_options.idleTimeoutMs > 0)
        m_idleTimer.start(m_options.idleTimeoutMs);
    Q_EMIT bodyStarting(m_contentLength);
    // A bodyStarting handler may cancel the transfer; the return value tells callers whether to
    // continue.
    return m_running;
}

void SecureTransfer::onReadyRead()
{
    if (!m_running)
        return;
    if (!m_bodyStarted) {
        // Data can arrive before the metadata handler has run, so the status is checked here.
        // While it is unknown, or a redirect is pending, the bytes stay unread in the reply.
        onMetaData();
        if (!m_running || !m_bodyStarted)
            return;
    }
    // A progress handler may cancel, so m_running is checked before every block.
    while (m_running && m_reply) {
        // -1 is the end of a finished reply; a broken one reports through finished().
        const qint64 n = m_reply->read(m_buffer.data(), m_options.blockSize);
        if (n <= 0)
            break;
        // Example: with maxBytes 65536, 65000 already received and a 1024-byte block, 66024
        // exceeds the limit. The transfer fails without writing that block, so the file never
        // grows past the limit.
        if (m_options.maxBytes > 0 && m_received + n > m_options.maxBytes) {
            fail(Error::TooLarge, QStringLiteral("more than %1 bytes").arg(m_options.maxBytes));
            return;
        }
        if (m_file.write(m_buffer.constData(), n) != n) {
            fail(Error::Write, m_file.errorString());
            return;
        }
        m_received += n;
        if (m_options.idleTimeoutMs > 0)
            m_idleTimer.start(m_options.idleTimeoutMs);
        Q_EMIT progress(m_received, m_contentLength);
    }
}

void SecureTransfer::onRedirected(const QUrl& url)
{
    if (!m_running)
        return;
    // Only HTTPS targets are approved. Emitting redirectAllowed on the reply is what lets it go on
    // under this policy; without it the reply keeps waiting.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        fail(Error::Open,
             QStringLiteral("redirect to a non-HTTPS address refused: %1").arg(url.toDisplayString()));
        return;
    }
    Q_EMIT m_reply->redirectAllowed();
}

void SecureTransfer::onReplyFinished()
{
    if (!m_running)
        return;
    if (m_reply->error() == QNetworkReply::NoError) {
        // The reply can finish with unread bytes, so it is drained before anything else is
        // decided.
        onReadyRead();
        if (!m_running)
            return;
        if (!m_bodyStarted) {
            // An empty body: the status alone decides.
            if (statusVerdict() <= 0) {
                fail(Error::Open,
                     QStringLiteral("the server answered %1")
                         .arg(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
                return;
            }
            // Creates an empty file, so a successful status with no body ends with a zero-byte
            // file.
            if (!beginBody())
                return;
        }
        complete();
        return;
    }
    const QString text = m_errorString.isEmpty() ? m_reply->errorString() : m_errorString;
    // After the body has begun, the error is Read and fail() removes the partial file; before that
    // it is Open.
    fail(m_bodyStarted ? Error::Read : Error::Open, text);
}

void SecureTransfer::complete()
{
    m_totalTimer.stop();
    m_idleTimer.stop();
    // A failing buffered write may show up only at flush. close() returns nothing, so its failure
    // is read through error().
    if (!m_file.flush()) {
        fail(Error::Write, m_file.errorString());
        return;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(Error::Write, m_file.errorString());
        return;
    }
    // m_running is cleared only once the file is safely closed, so an earlier failure still goes
    // through fail() and removes the file.
    m_running = false;
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        // The reply is deleted later because complete() runs inside the reply's own finished
        // signal.
        m_reply->deleteLater();
    }
    Q_EMIT finished();
}

void SecureTransfer::fail(Error error, const QString& text)
{
    // This check turns timeouts, cancel() and queued start failures that come after the end into
    // no-ops.
    if (!m_running)
        return;
    m_running = false;
    m_totalTimer.stop();
    m_idleTimer.stop();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        // Not from inside the reply's own signals, which may be running now.
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        m_reply->deleteLater();
    }
    if (m_bodyStarted) {
        m_file.close();
        QFile::remove(m_localFile);
    }
    // The error and its text are stored before finished, so handlers can read them.
    m_error = error;
    m_errorString = text;
    qCInfo(lcTransfer).noquote() << m_url.toDisplayString() << "failed:" << text;
    Q_EMIT finished();
}
