#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace testsupport {

// Runs a real vantiro-devserver for a test: on a free port of 127.0.0.1, with
// its own temporary data folder and the generated media.
//
//     testsupport::DevServer server({"--demo"});
//     QVERIFY2(server.start(), qPrintable(server.errorString()));
//     QUrl api = server.url("/player_api.php?username=demo&password=demo");
//
// restart() keeps the port and the data folder, so stored addresses stay valid.
class DevServer {
public:
    enum class Program { DevServer, Service };

    explicit DevServer(QStringList extraArgs = {}, Program program = Program::DevServer);
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts the server and waits (up to 30 s) for its LISTENING line.
    bool start();
    // SIGTERM, then waits for the end (kills after 10 s).
    void stop();
    // SIGKILL: the way a crash ends it.
    void kill();
    // stop() (when running) and start() again on the same port and data folder.
    bool restart();

    bool isRunning() const;
    int port() const { return m_port; }
    QString baseUrl() const;                     // "http://127.0.0.1:PORT"
    QUrl url(const QString &pathAndQuery) const; // baseUrl() + pathAndQuery
    QString dataDir() const { return m_dataDir.path(); }
    QString errorString() const { return m_error; }
    // What the server wrote to its standard error so far.
    QString log() const { return QString::fromUtf8(m_stderr); }

    void setExtraArgs(const QStringList &args) { m_extraArgs = args; }

    // The built-in panel account, and the key the movie-database routes accept.
    static QString username() { return QStringLiteral("demo"); }
    static QString password() { return QStringLiteral("demo"); }
    static QString tmdbKey() { return QStringLiteral("demo-tmdb-key"); }

    // Playlist addresses on this server: the panel account as a get.php
    // address (output ts or m3u8), and the plain M3U list.
    QString xtreamPlaylistUrl(const QString &output = QStringLiteral("ts")) const
    {
        return baseUrl() + QStringLiteral("/get.php?username=demo&password=demo&type=m3u_plus&output=") + output;
    }
    QString m3uPlaylistUrl(const QString &name = QStringLiteral("demo")) const
    {
        return baseUrl() + QStringLiteral("/lists/") + name + QStringLiteral(".m3u");
    }
    // The player_api.php base for the demo account ("&action=..." goes after it).
    QString apiBaseUrl() const
    {
        return baseUrl() + QStringLiteral("/player_api.php?username=demo&password=demo");
    }
    // Makes the demo account the open playlist (an Xtream panel).
    void openDemoAccount() const;
    // Movie-database stand-ins: API base ("/movie/ID/credits?api_key=..." goes
    // after it) and image base ("/t/p/w220_and_h330_face" + "/person1.jpg").
    QString tmdbApiBase() const { return baseUrl() + QStringLiteral("/3"); }
    QString tmdbImageBase() const { return baseUrl(); }

private:
    QStringList m_extraArgs;
    Program m_program;
    QTemporaryDir m_dataDir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
    QByteArray m_stderr;
};

// The real device service, vantiro-service, run the same way (its own data
// folder, a free port, stopped with the test).
class ServiceServer : public DevServer {
public:
    explicit ServiceServer(QStringList extraArgs = {}) : DevServer(std::move(extraArgs), Program::Service) {}
};

} // namespace testsupport
