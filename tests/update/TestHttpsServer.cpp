/*
 * Runs the scripted HTTPS server. The constructor sets up TLS from the given identity and wires
 * each accepted socket to a reader. The reader collects bytes until the blank line that ends the
 * request head, then parses the method, path and headers. It records the request, calls onRequest,
 * emits requestReceived and answers through serve. serve looks the path up among the scripted
 * responses, falling back to a 404, and writes the status line and headers. It then sends the body
 * at once or in timer-driven pieces, optionally holding it back or cutting it. listen must succeed
 * before port gives a usable number.
 */
#include "TestHttpsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

TestHttpsServer::TestHttpsServer(const TestPki::Identity& identity, QObject* parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.key);
    // The client is not asked for a certificate; only the server's own identity matters.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    // A handshake that does not finish is dropped after 5000 ms, and each reported socket error
    // adds one to handshakeErrors.
    m_server.setHandshakeTimeout(5000);
    connect(&m_server, &QSslServer::errorOccurred, this,
            [this](QSslSocket*, QAbstractSocket::SocketError) { ++handshakeErrors; });
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // Drains every queued connection, since one signal may stand for several.
        while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // The buffer is on the heap so that every copy of readRequest shares it: the one held
            // by the connection and the queued one. The buffer is freed when the socket is
            // destroyed.
            auto* buffer = new QByteArray(""); // not null: null marks a request already answered
            connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
            const auto readRequest = [this, socket, buffer] {
                if (buffer->isNull())
                    return; // answered already
                buffer->append(socket->readAll());
                // Only a complete head is parsed and any request body is ignored. Until the blank
                // line arrives, bytes keep accumulating across readyRead calls.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // The split lines keep their '\r', which trimmed() removes later. Making the
                // buffer null afterwards turns later reads into no-ops, so each connection is
                // answered once.
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                *buffer = QByteArray();
                Request request;
                // Example: "GET /velenrop/update.exe HTTP/1.1" gives method GET and path
                // /velenrop/update.exe. On a malformed line, value() leaves the missing fields
                // empty.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.path = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines.at(i).indexOf(':');
                    // colon > 0 skips lines with no name before the colon. A repeated header keeps
                    // its last value, because insert replaces the earlier one.
                    if (colon > 0)
                        request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                               lines.at(i).mid(colon + 1).trimmed());
                }
                // Recorded before the hook and the signal run, so both already find the request in
                // the list.
                requests.append(request);
                if (onRequest)
                    onRequest(request);
                Q_EMIT requestReceived();
                serve(socket, request);
            };
            // The bytes-available check below catches data that arrived with the handshake. The
            // queued call makes that read run after the current handler returns.
            connect(socket, &QSslSocket::readyRead, this, readRequest);
            // The request may have come in with the end of the handshake.
            if (socket->bytesAvailable() > 0)
                QMetaObject::invokeMethod(socket, readRequest, Qt::QueuedConnection);
        }
    });
}

void TestHttpsServer::bypassProxies()
{
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

bool TestHttpsServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Unscripted paths get status 404 with the body "not found". A silent response writes nothing and
// leaves the socket open until the client gives up.
void TestHttpsServer::serve(QSslSocket* socket, const Request& request)
{
    const Response response = m_routes.value(request.path, Response{404, QByteArrayLiteral("not found")});
    if (response.silent)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    // announcedLength lets a test announce a size that differs from the bytes actually sent.
    if (response.sendLength)
        head += "Content-Length: " +
                QByteArray::number(response.announcedLength >= 0 ? response.announcedLength
                                                                 : qint64(response.body.size())) +
                "\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    socket->write(head);

    // Example: with a 50000-byte body, stallAfter 20000 sends 20000 bytes and keeps the connection
    // open. cutAfter 10000 sends 10000 bytes and then disconnects. When both are set, the smaller
    // limit wins. The connection stays open whenever stallAfter lies before the body's end.
    qint64 limit = response.body.size();
    if (response.stallAfter >= 0)
        limit = qMin(limit, response.stallAfter);
    if (response.cutAfter >= 0)
        limit = qMin(limit, response.cutAfter);
    const bool keepOpen = response.stallAfter >= 0 && response.stallAfter < response.body.size();
    const QByteArray body = response.body.left(limit);

    if (response.chunkSize <= 0) {
        socket->write(body);
        if (!keepOpen)
            socket->disconnectFromHost();
        return;
    }
    // The timer is a child of the socket, so it dies with it. The byte count sits in a shared_ptr
    // so the non-mutable lambda can advance it between ticks.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    const int chunk = response.chunkSize;
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, chunk, keepOpen] {
        // Each tick writes up to chunk bytes. With an empty body, the first tick sends nothing and
        // finishes at once.
        const QByteArray piece = body.mid(*sent, chunk);
        *sent += piece.size();
        socket->write(piece);
        if (*sent >= body.size()) {
            timer->stop();
            if (!keepOpen)
                socket->disconnectFromHost();
        }
    });
    timer->start(response.chunkIntervalMs);
}
