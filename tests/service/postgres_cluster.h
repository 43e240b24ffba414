#pragma once

// A real PostgreSQL server for a test: a cluster made by initdb in a
// temporary folder, listening only on a socket in that folder, stopped and
// removed with the test. The server refuses to run as root, so as root the
// cluster belongs to "nobody" and its programs run as that user.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <libpq-fe.h>
#include <unistd.h>

namespace testsupport {

class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster()
    {
        if (m_started)
            pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")}, 20000);
    }
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // The folder of initdb and pg_ctl: Debian keeps them out of PATH.
    static QString binDir()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &v : versions) {
            const QString dir = QStringLiteral("/usr/lib/postgresql/") + v + QStringLiteral("/bin");
            if (QFile::exists(dir + QStringLiteral("/initdb")))
                return dir;
        }
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        return onPath.isEmpty() ? QString() : QFileInfo(onPath).absolutePath();
    }

    // initdb and start; false with errorString() when either fails.
    bool start()
    {
        if (binDir().isEmpty())
            return fail(QStringLiteral("initdb not found (Debian package postgresql)"));
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        if (::geteuid() == 0 && !run(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), m_dir.path()}, 10000, false))
            return fail(QStringLiteral("cannot give the folder to nobody: ") + m_output);
        if (!run(binDir() + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), user(), QStringLiteral("--auth=trust"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 120000))
            return fail(QStringLiteral("initdb failed: ") + m_output);
        return startServer();
    }

    // pg_ctl start and stop on the same cluster: what stays is kept.
    bool startServer()
    {
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses=''").arg(m_dir.path()).arg(port());
        if (!pgCtl({QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                    QStringLiteral("-l"), m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-o"), options},
                   90000))
            return fail(QStringLiteral("pg_ctl start failed: ") + m_output);
        m_started = true;
        return true;
    }
    bool stopServer()
    {
        m_started = false;
        return pgCtl({QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                      QStringLiteral("-m"), QStringLiteral("fast")},
                     90000);
    }

    // The libpq address of a database of the cluster.
    QString url(const QString &database) const
    {
        return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user(), database, m_dir.path()).arg(port());
    }

    // A new empty database; its address.
    QString createDatabase(const QString &name)
    {
        const QString sql = QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
        return run(url(QStringLiteral("postgres")), sql) ? url(name) : QString();
    }

    // Runs SQL on a database; false (and the message in lastError()) when it fails.
    static bool run(const QString &url, const QString &sql, QString *value = nullptr)
    {
        PGconn *c = PQconnectdb(url.toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult *r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (ok && value)
                *value = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
            PQclear(r);
        }
        lastError() = ok ? QString() : QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return ok;
    }
    static QString value(const QString &url, const QString &sql)
    {
        QString out;
        return run(url, sql, &out) ? out : QStringLiteral("(failed: %1)").arg(lastError());
    }
    static QString &lastError()
    {
        static QString e;
        return e;
    }

    bool isRunning() const { return m_started; }
    QString socketDir() const { return m_dir.path(); }
    QString errorString() const { return m_error; }

private:
    static QString user() { return QStringLiteral("vantiro"); }
    static int port() { return 5432; }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    bool pgCtl(QStringList args, int timeoutMs)
    {
        args.prepend(dataDir());
        args.prepend(QStringLiteral("-D"));
        return run(binDir() + QStringLiteral("/pg_ctl"), args, timeoutMs);
    }

    // Runs a program (as nobody when we are root, unless `asServer` is
    // false); its output in m_output.
    bool run(const QString &program, QStringList args, int timeoutMs, bool asServer = true)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        QString exe = program;
        if (asServer && ::geteuid() == 0) {
            args = QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args;
            exe = QStringLiteral("runuser");
        }
        p.start(exe, args);
        const bool finished = p.waitForStarted(10000) && p.waitForFinished(timeoutMs);
        if (!finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        m_output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vantiro-pg-XXXXXX")};
    bool m_started = false;
    QString m_error;
    QString m_output;
};

} // namespace testsupport
