// The program as a user installs it: `cmake --install` into a temporary
// prefix, then the installed program started (on the test's display) against
// the local demo services.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support/devserver.h"
#include "support/test_support.h"

namespace {

// One name is used for the package folder, the desktop entry, the icon and the window class
// checked below.
const QString kApp = QStringLiteral("vantiro-player-pro");

// An installed program running on the test's display, with its standard
// error collected.
class Program {
public:
    // Starts the program at once with no arguments. Everything it writes to standard error is
    // appended to m_log as it arrives.
    Program(const QString &path, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        // The process itself is the context object, so the connection goes away with m_process.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.start(path, {});
    }
    // A program still running when the test ends, for example after a failed check, is killed so
    // it does not stay on the display; the wait for it is at most 5 s.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits (on the process's output) for a line matching `pattern`.
    bool waitForLine(const QRegularExpression &pattern, int timeoutMs = 90000)
    {
        // This spy is connected after the constructor's lambda, so by the time a wait returns the
        // new output is already in m_log.
        QSignalSpy output(&m_process, &QProcess::readyReadStandardError);
        QDeadlineTimer deadline(timeoutMs);
        // The whole log is searched each time, so a line written before this call counts as well.
        while (!pattern.match(m_log).hasMatch()) {
            // On timeout or when the program has ended, the result is false unless the log
            // matches.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return pattern.match(m_log).hasMatch();
            // Each wait lasts at most 1 s, so the deadline and the process state are checked again
            // even when no output comes.
            output.wait(int(qMin<qint64>(1000, deadline.remainingTime())));
        }
        return true;
    }
    // SIGTERM, as the desktop ends a program; its exit code.
    int terminate()
    {
        m_process.terminate();
        // A program still running after 30 s, or one that crashed or was killed, gives -1. That
        // never equals a real exit code, so a comparison with 0 fails.
        if (!m_process.waitForFinished(30000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QString log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

} // namespace

// Slots run in declaration order and share one prefix and one home. The two program tests depend
// on m_installed, which installsIntoThePrefix sets.
class TestInstallation : public QObject {
    Q_OBJECT
    QTemporaryDir m_prefix;
    // Home folder for every program started here; initTestCase creates its run folder.
    QTemporaryDir m_home;
    // Set only once cmake --install has succeeded, so the later tests skip rather than fail on a
    // missing program.
    bool m_installed = false;

    // Absolute path of a file below the install prefix.
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    // A user's environment of its own: configuration, data and runtime folders
    // under a temporary home; the display of the test.
    QProcessEnvironment userEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed so the program does not take its configuration or data folder
        // from the caller's environment; the XDG folders below decide.
        env.remove(QStringLiteral("VANTIRO_ENV_FILE"));
        env.remove(QStringLiteral("VANTIRO_DATA_DIR"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        // The runtime folder must already exist with owner-only permissions, which initTestCase
        // sets up.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("VANTIRO_LOG_LEVEL"), QStringLiteral("INFO"));
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid() && m_home.isValid());
        // XDG_RUNTIME_DIR is created here with mode 0700, the permissions the XDG base directory
        // specification requires of it.
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void installsIntoThePrefix()
    {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        // The build folder's install rules are installed into the temporary prefix, not into the
        // system.
        const auto install = testsupport::runCommand(cmake, {QStringLiteral("--install"), testsupport::binaryDir(),
                                        QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(install.code == 0, qPrintable(install.output));
        m_installed = true;

        // The program must be installed and executable.
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/vantiro-player"))).isExecutable());
        for (const QString &file : {QStringLiteral("share/vantiro-player-pro/.env"),
                                    QStringLiteral("share/man/man1/vantiro-player.1.gz"),
                                    QStringLiteral("share/doc/vantiro-player-pro/copyright"),
                                    QStringLiteral("share/icons/hicolor/scalable/apps/vantiro-player-pro.svg")})
            QVERIFY2(QFile::exists(installed(file)), qPrintable(file));
        // Each hicolor PNG must have exactly the size its folder names. A missing file loads as a
        // null QImage of size 0x0 and fails the comparison too.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/vantiro-player-pro.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        // Nothing of the build's own tools.
        QVERIFY(!QFile::exists(installed(QStringLiteral("bin/vantiro-devserver"))));

        // Installed desktop entry.
        QFile desktop(installed(QStringLiteral("share/applications/vantiro-player-pro.desktop")));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        QHash<QString, QString> entry;
        // Each line is split at its first '=', so a value may itself contain '='. Lines without
        // '=', such as the [Desktop Entry] header, are skipped. A repeated key keeps its last
        // value, while a localized key such as Name[xx] counts as a different key.
        for (const QByteArray &line : desktop.readAll().split('\n'))
            if (line.contains('='))
                entry.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                             QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Vantiro Player Pro"));
        // Exec is the bare program name, to be found on PATH, not a path under the prefix.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("vantiro-player"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), kApp);
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), kApp); // the window's class
        // Categories must match exactly, trailing semicolon included.
        QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("AudioVideo;Video;Player;TV;"));
        QVERIFY(!entry.value(QStringLiteral("GenericName")).isEmpty());
    }

    void installedProgramReachesTheHomeScreen()
    {
        // Skips when the installation test failed or did not run.
        if (!m_installed)
            QSKIP("not installed");
        if (!QFile::exists(testsupport::devserverPath()))
            QSKIP("the devserver is not built");
        // Demo devserver; its base URL is written into the user's configuration below.
        testsupport::DevServer server({QStringLiteral("--demo")});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The user's own configuration, in the XDG configuration folder.
        QDir(m_home.path()).mkpath(QStringLiteral("config/vantiro-player-pro"));
        QFile env(m_home.filePath(QStringLiteral("config/vantiro-player-pro/.env")));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // Written before the program starts, so the program reads it. DEV_BASE_URL points the
        // program at the local server.
        env.write(QStringLiteral("IS_DEV=1\nDEV_BASE_URL=%1\nTMDB_KEY=demo-tmdb-key\n").arg(server.baseUrl()).toUtf8());
        env.close();

        const QString path = installed(QStringLiteral("bin/vantiro-player"));
        Program first(path, userEnvironment());
        // The log line naming the configuration file must show the path under XDG_CONFIG_HOME.
        // That proves the user's file was chosen over the installed one.
        QVERIFY2(first.waitForLine(QRegularExpression(QStringLiteral("EnvConfig : .* : configuration: .*config/vantiro-player-pro/\\.env"))),
                 qPrintable(first.log()));
        // The splash screen gives way to the home screen once the device
        // service answered and the demo playlist opened.
        QVERIFY2(first.waitForLine(QRegularExpression(QStringLiteral("Navigator : .* : HomeScreen\\n"))),
                 qPrintable(first.log()));

        // Started again: the running window comes forward, no second program.
        const auto again = testsupport::runCommand(path, {}, 30000, userEnvironment());
        // The second start exits with 0 once it has handed over to the running program; the
        // timeout is 30 s.
        QCOMPARE(again.code, 0);
        QVERIFY(first.waitForLine(QRegularExpression(QStringLiteral("SingleInstance : .* : started again"))));

        // A clean exit after SIGTERM must give 0; -1 means a crash, a signal, or no exit within 30
        // s.
        QCOMPARE(first.terminate(), 0);
    }

    // Runs after the home-screen test, whose user .env is still in the shared home, so that file
    // is removed first.
    void installedDefaultConfiguration()
    {
        if (!m_installed)
            QSKIP("not installed");
        // No configuration of the user's: the one installed with the program.
        QFile::remove(m_home.filePath(QStringLiteral("config/vantiro-player-pro/.env")));
        QProcessEnvironment env = userEnvironment();
        // The system configuration search is pointed at a folder that does not exist, so only the
        // file installed under the prefix is left.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("no-such-folder")));
        Program program(installed(QStringLiteral("bin/vantiro-player")), env);
        // cleanPath removes doubled or trailing separators so the path compares with the one the
        // program logs; escape makes the dots and slashes match literally.
        const QString expected = QDir::cleanPath(installed(QStringLiteral("share/vantiro-player-pro/.env")));
        QVERIFY2(program.waitForLine(QRegularExpression(QStringLiteral("configuration: ")
                                                        + QRegularExpression::escape(expected))),
                 qPrintable(program.log()));
    }
};

// No GUI application object is needed, because the programs run in their own processes.
QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
