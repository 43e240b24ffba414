/*
 * Runs the dev server or the service binary as a child process for one test and learns its port
 * from its standard output. start() checks the binary and the temporary data folder, builds the
 * arguments, starts the process, then reads standard output line by line until a "LISTENING
 * <port>" line arrives or 30 s pass. Standard error is gathered into m_stderr the whole time so
 * log() and error texts can show it. stop() and kill() end the process and drop it, and restart()
 * runs stop() then start().
 */
#include "support/devserver.h"

#include "support/test_support.h"

#include "shared/utils/app_values.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace testsupport {

DevServer::DevServer(QStringList extraArgs, Program program)
    : m_extraArgs(std::move(extraArgs)), m_program(program)
{
}

DevServer::~DevServer() { stop(); }

bool DevServer::isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

QString DevServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void DevServer::openDemoAccount() const
{
    auto &open = openPlaylist();
    open.setServerUrl(baseUrl());
    open.setUsername(username());
    open.setPassword(password());
    open.setApiBaseUrl(apiBaseUrl());
    open.setIsM3uPlaylist(false);
}

QUrl DevServer::url(const QString &pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

bool DevServer::start()
{
    // A second start() on a live process keeps it and succeeds, so arguments changed with
    // setExtraArgs only apply after a stop.
    if (isRunning())
        return true;
    m_error.clear();
    // A program counts as not built when its path is empty or the file is not executable.
    const QString program = m_program == Program::Service ? servicePath() : devserverPath();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("%1 is not built").arg(program);
        return false;
    }
    if (!m_dataDir.isValid()) {
        m_error = QStringLiteral("no temporary data folder");
        return false;
    }
    // m_port is 0 on the first start; after a successful start it holds the reported port, so
    // restart() asks for the same port again.
    QStringList args{QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"),
                     m_dataDir.path(), QStringLiteral("--die-with-parent")};
    if (m_program == Program::DevServer)
        args << QStringLiteral("--media") << mediaDir();
    args += m_extraArgs;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
                     [this] { m_stderr += m_process->readAllStandardError(); });
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        m_process.reset();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    // Buffers stdout and looks only at complete lines: "LISTENING 40123" gives mid(10) = "40123",
    // so m_port becomes 40123. Any other line is dropped and the next one is checked.
    while (!deadline.hasExpired()) {
        const int newline = out.indexOf('\n');
        if (newline >= 0) {
            const QByteArray line = out.left(newline).trimmed();
            if (line.startsWith("LISTENING ")) {
                bool ok = false;
                const int port = line.mid(10).toInt(&ok);
                if (ok && port > 0) {
                    m_port = port;
                    return true;
                }
            }
            out.remove(0, newline + 1);
            continue;
        }
        // A process that exits without the line ends the wait at once instead of after 30 s.
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
    }
    // Drains what is left on stderr so the error text shows why the server gave up.
    m_stderr += m_process->readAllStandardError();
    m_error = QStringLiteral("%1 did not report its port: %2").arg(program, QString::fromUtf8(m_stderr));
    kill();
    return false;
}

void DevServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks the process to end, and forces it only if it is still alive after 10 s.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Collected before the QProcess is freed so log() still shows the last output after a stop.
    m_stderr += m_process->readAllStandardError();
    m_process.reset();
}

void DevServer::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // No graceful request at all, matching how a crash ends the server.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool DevServer::restart()
{
    stop();
    return start();
}

} // namespace testsupport
