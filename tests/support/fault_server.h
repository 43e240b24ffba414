#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QMetaType>

// A small HTTP server on 127.0.0.1, in the test's own event loop, that answers
// each path (the query is ignored) the way it is told, faults included:
//
//     testsupport::FaultServer server;
//     server.route("/cut", {.body = QByteArray(1000, 'x'), .mode = FaultServer::Mode::cutAfter, .bytes = 100});
//     QUrl url = server.url("/cut");
//
// Unknown paths answer 404.
namespace testsupport {

class FaultServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        whole,        // headers and body, then the connection stays as HTTP/1.1 wants
        cutAfter,     // headers, `bytes` bytes of the body, then the connection closes
        stallAfter,   // headers, `bytes` bytes of the body, then nothing more
        trickle,      // headers, then `bytes` bytes (at least one) of the body every `intervalMs`
        hang,         // reads the request and never answers
        closeAtOnce,  // closes the connection as soon as the request arrived
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Mode mode = Mode::whole;
        qint64 bytes = 0;
        int intervalMs = 100;
        bool chunked = false;      // Transfer-Encoding: chunked instead of Content-Length
        QByteArray rawHeaders;     // when set, sent instead of the status line and headers
        int delayMs = 0;           // nothing at all is sent for this long after the request
    };

    FaultServer();
    ~FaultServer() override;

    void route(const QString &path, Reply reply) { m_routes.insert(path, std::move(reply)); }
    QString baseUrl() const;
    QUrl url(const QString &pathAndQuery) const;
    // How many requests each path has received.
    int hits(const QString &path) const { return m_hits.value(path); }

private:
    void serve(class QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);
    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QString, int> m_hits;
};

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::FaultServer::Reply)
