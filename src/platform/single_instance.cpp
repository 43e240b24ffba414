#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "logger_setup.h"

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QLatin1String kLockName(".player.lock");
const QLatin1String kSocketName(".player.socket");

const vlog::Logger &log() { return vlog::Logger::get(QStringLiteral("SingleInstance")); }

// The socket sits beside the lock when its path fits a socket address;
// otherwise in the user's runtime folder under a name made from the folder.
QString socketPathFor(const QString &folder)
{
    const QString inFolder = folder + QLatin1Char('/') + kSocketName;
    if (QFile::encodeName(inFolder).size() < 100)
        return inFolder;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return runtime + QStringLiteral("/vantiro-player-pro-") + QString::fromLatin1(hash.left(16))
        + QStringLiteral(".socket");
}

} // namespace

QString SingleInstance::canonicalFolder(const QString &dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()) : canonical;
}

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent) : QObject(parent)
{
    // A folder that cannot be made is reported by the stores, with a window.
    QDir().mkpath(dataFolder);
    const QString folder = canonicalFolder(dataFolder);
    m_socket = socketPathFor(folder);
    const QString lockPath = folder + QLatin1Char('/') + kLockName;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(lockPath);
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        // A folder that cannot hold the lock cannot hold the stores either:
        // this program goes on to say so.
        log().warning(QStringLiteral("no lock in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        m_primary = true;
        return;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (error == EWOULDBLOCK)
            return;
        log().warning(QStringLiteral("the lock in %1 cannot be held: %2")
                          .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
        m_primary = true;
        return;
    }
    m_primary = true;
#else
    m_lockFile = std::make_unique<QLockFile>(lockPath);
    // Only a lock whose program is gone is stale, however old it is.
    m_lockFile->setStaleLockTime(0);
    m_primary = m_lockFile->tryLock(0);
    if (!m_primary)
        return;
#endif
    listen();
}

void SingleInstance::listen()
{
    // A socket file left by a crashed program: the lock says nobody serves it.
    QLocalServer::removeServer(m_socket);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socket))
        log().warning(QStringLiteral("later starts cannot reach this one: %1").arg(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == kRaise) {
                    log().info(QStringLiteral("started again: the window comes to the front"));
                    emit activationRequested();
                }
                peer->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(m_socket);
    }
#ifdef Q_OS_UNIX
    if (m_lockFd >= 0)
        ::close(m_lockFd); // lets the lock go; the file stays for the next start
#endif
}


bool SingleInstance::activateRunning()
{
    if (m_primary)
        return false;
    // The running program listens right after it took the lock; give a start
    // that raced it a moment.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socket);
        if (socket.waitForConnected(1000)) {
            socket.write(kRaise);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

void bringToFront(QWindow *window)
{
    if (!window)
        return;
    if (window->windowState() & Qt::WindowMinimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    window->requestActivate();
}
