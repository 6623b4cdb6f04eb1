#pragma once

#include "TestPki.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>

#include <functional>

// A small HTTPS server on 127.0.0.1 for the update client's tests: each path
// gets a scripted answer (status, body, with or without a length, sent at
// once, slowly, or stopping midway), and every request is recorded.
class TestHttpsServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool sendLength = true;
        qint64 announcedLength = -1; // sent instead of the body's size when >= 0
        QByteArray location;         // a Location header (redirects)
        int chunkSize = 0;           // > 0: the body goes out in pieces ...
        int chunkIntervalMs = 0;     // ... this far apart
        qint64 stallAfter = -1;      // stop sending after this many body bytes, keeping the connection
        qint64 cutAfter = -1;        // close the connection after this many body bytes
        bool silent = false;         // never answer at all
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit TestHttpsServer(const TestPki::Identity& identity, QObject* parent = nullptr);

    // Clears the proxy variables, so that the client talks to 127.0.0.1
    // directly whatever the machine's settings.
    static void bypassProxies();

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    void setResponse(const QByteArray& path, const Response& response) { m_routes.insert(path, response); }

    QList<Request> requests;
    int handshakeErrors = 0;
    // Called when a request has arrived, before it is answered.
    std::function<void(const Request&)> onRequest;

Q_SIGNALS:
    void requestReceived();

private:
    void serve(QSslSocket* socket, const Request& request);

    QSslServer m_server;
    QHash<QByteArray, Response> m_routes;
};
