/*
 * Serves scripted HTTP replies from a QTcpServer on localhost, in the test's own event loop. Each
 * accepted socket buffers its bytes in a dynamic "request" property until the blank line ending
 * the headers. serve() then counts the path in m_hits and looks up its Reply in m_routes, falling
 * back to a 404 with body "{}". answer() writes the head and body in the way the reply's mode
 * says, and a delayed reply goes through a single-shot timer first. Nothing happens unless the
 * test lets the event loop run.
 */
#include "support/fault_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace testsupport {

FaultServer::FaultServer()
{
    // Port 0 lets the system pick a free port, which baseUrl() reads back through serverPort().
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Parented to the server, so sockets still open are freed with it; closed ones free
            // themselves through deleteLater.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FaultServer::~FaultServer() = default;

QString FaultServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QUrl FaultServer::url(const QString &pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

namespace {

// Frames one chunk with its size in hex: 26 bytes give "1a\r\n", the bytes, then "\r\n".
QByteArray chunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

void FaultServer::serve(QTcpSocket *socket)
{
    // Only one request per connection is answered; later bytes, such as a POST body, are read and
    // thrown away.
    if (socket->property("served").toBool()) {
        socket->readAll(); // the rest of a request body
        return;
    }
    // Headers may arrive over several readyRead signals, so the bytes are collected until
    // "\r\n\r\n" is present.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->setProperty("served", true);
    // "GET /a?x=1 HTTP/1.1" splits into three words; value(1) is "/a?x=1" and path() keeps "/a". A
    // missing word gives an empty path.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QUrl(QString::fromLatin1(line.value(1))).path();
    // Counted before the mode is looked at, so hang and unknown paths count too.
    ++m_hits[path];
    const auto it = m_routes.constFind(path);
    Reply reply = it != m_routes.cend() ? *it : Reply{404, "{}"};

    if (reply.mode == Mode::hang)
        return;
    if (reply.delayMs > 0) {
        // If the client goes away and the socket is deleted during the delay, the pointer turns
        // null and nothing is written.
        QPointer<QTcpSocket> later(socket);
        // The copy captured below has delayMs set to 0.
        const int delayMs = std::exchange(reply.delayMs, 0);
        QTimer::singleShot(std::chrono::milliseconds(delayMs), this, [this, later, reply] {
            if (later)
                answer(later, reply);
        });
        return;
    }
    answer(socket, reply);
}

void FaultServer::answer(QTcpSocket *socket, const Reply &reply)
{
    if (reply.mode == Mode::closeAtOnce) {
        socket->disconnectFromHost();
        return;
    }
    // A non-empty rawHeaders is written exactly as given, and no status line, headers or blank
    // line are added to it.
    QByteArray head = reply.rawHeaders;
    if (head.isEmpty()) {
        head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        head += reply.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                              : "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
    }
    socket->write(head);

    const QByteArray body = reply.body;
    const auto part = [&reply](const QByteArray &bytes) {
        return reply.chunked ? chunk(bytes) : bytes;
    };
    switch (reply.mode) {
    case Mode::whole:
        socket->write(part(body));
        // A zero-size chunk ends a chunked body.
        if (reply.chunked)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    // With 1000 body bytes, bytes = 100 and chunked, it sends "3e8\r\n" and 100 bytes, promising
    // 1000 and then closing.
    case Mode::cutAfter:
        // Chunked: the chunk says the whole body comes, then the line drops.
        socket->write(reply.chunked ? QByteArray::number(body.size(), 16) + "\r\n" + body.left(reply.bytes)
                                    : body.left(reply.bytes));
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Mode::stallAfter:
        // The connection stays open with no end, and a chunked part is sent as one complete chunk.
        socket->write(part(body.left(reply.bytes)));
        socket->flush();
        break;
    case Mode::trickle: {
        // Parented to the socket, so the timer stops and is freed with it.
        auto *timer = new QTimer(socket);
        // Shared so the count of bytes sent survives from one timer tick to the next.
        auto sent = std::make_shared<qsizetype>(0);
        const bool chunked = reply.chunked;
        // With a body of 250 and bytes = 100, ticks send 100, 100 and 50 bytes, and the fourth
        // tick closes. bytes = 0 sends one byte per tick.
        const qsizetype step = std::max<qsizetype>(1, reply.bytes);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body, chunked, step] {
            if (*sent >= body.size()) {
                timer->stop();
                if (chunked)
                    socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const QByteArray some = body.mid(*sent, step);
            *sent += some.size();
            socket->write(chunked ? chunk(some) : some);
        });
        timer->start(reply.intervalMs);
        break;
    }
    // Both modes are handled earlier: hang in serve() and closeAtOnce at the top of answer().
    case Mode::hang:
    case Mode::closeAtOnce:
        break;
    }
}

} // namespace testsupport
