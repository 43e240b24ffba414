// The program itself, started on data folders that are damaged or cannot be
// used: it never sits silently. A damaged store file is set aside and the
// player starts; a folder it cannot use gives a window that says so, a line
// on the standard error and a non-zero exit.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "repositories/storage/key_value_store.h"
#include "repositories/storage/storage_keys.h"
#include "support/devserver.h"
#include "support/test_support.h"

namespace {

// A disk of 1 MiB of its own (a tmpfs), filled on demand; unmounted at the end.
class SmallDisk {
public:
    SmallDisk()
    {
        m_path = m_dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), m_path});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit
            && mount.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    // Fills the disk until at most `leave` bytes are free.
    void fill(qint64 leave)
    {
        QFile filler(m_path + QStringLiteral("/filler-%1").arg(++m_fillers));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray page(4096, 'f');
        while (QStorageInfo(m_path).bytesAvailable() > leave && filler.write(page) == page.size())
            filler.flush();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    int m_fillers = 0;
};

// The player on a data folder and a device service, its standard error kept.
struct PlayerRun {
    QProcess process;
    QByteArray err;

    PlayerRun(const QString &data, const QString &envFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTIRO_DATA_DIR"), data);
        env.insert(QStringLiteral("VANTIRO_ENV_FILE"), envFile);
        env.insert(QStringLiteral("VANTIRO_LOG_LEVEL"), QStringLiteral("WARNING"));
        process.setProcessEnvironment(env);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += process.readAllStandardError(); });
        process.start(testsupport::binaryDir() + QStringLiteral("/vantiro-player"), {});
    }
    ~PlayerRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    void signal(int sig) const { ::kill(pid_t(process.processId()), sig); }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void damagedOrUnusableDataFolder_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("line");  // what the standard error says
        QTest::addColumn<bool>("starts");   // the player runs on (else: a window, then exit 1)
        QTest::addRow("random bytes") << "random" << "the settings store was damaged" << true;
        QTest::addRow("cut in half") << "half" << "the settings store was damaged" << true;
        QTest::addRow("a folder in place of the file") << "folder" << "the settings store was damaged" << true;
        QTest::addRow("the data path is a file") << "path-is-file" << "cannot use its data folder" << false;
        QTest::addRow("read-only folder") << "read-only" << "cannot use its data folder" << false;
    }

    void damagedOrUnusableDataFolder()
    {
        QFETCH(QString, damage);
        QFETCH(QString, line);
        QFETCH(bool, starts);
        if (damage == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString core = QDir(data).filePath(
            KeyValueStore::fileNameFor(QString::fromLatin1(StorageKeys::coreStoreName)));
        if (damage == QLatin1String("path-is-file")) {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (damage == QLatin1String("read-only")) {
            QVERIFY(QDir().mkpath(data));
            QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            {
                auto store = KeyValueStore::open(data, QString::fromLatin1(StorageKeys::coreStoreName));
                for (int i = 0; i < 300; ++i)
                    store->putText(QStringLiteral("k%1").arg(i), QString(400, QLatin1Char('s')));
            }
            QFile::remove(core + QStringLiteral("-wal"));
            QFile::remove(core + QStringLiteral("-shm"));
            if (damage == QLatin1String("random")) {
                QFile f(core);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(QByteArray(10000, '\x3c'));
            } else if (damage == QLatin1String("half")) {
                QFile f(core);
                QVERIFY(f.resize(f.size() / 2));
            } else {
                QVERIFY(QFile::remove(core));
                QVERIFY(QDir().mkpath(core));
            }
        }
        const QString envFile = dir.filePath(QStringLiteral("env"));
        {
            QFile f(envFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("IS_DEV=1\nDEV_BASE_URL=http://127.0.0.1:1\nTMDB_KEY=x\n");
        }

        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTIRO_DATA_DIR"), data);
        env.insert(QStringLiteral("VANTIRO_ENV_FILE"), envFile);
        player.setProcessEnvironment(env);
        QByteArray err;
        connect(&player, &QProcess::readyReadStandardError, this,
                [&] { err += player.readAllStandardError(); });
        player.start(testsupport::binaryDir() + QStringLiteral("/vantiro-player"), {});
        QVERIFY(player.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(err.contains(line.toUtf8()), err.constData(), 30000);
        // Either way a window waits for the user: nothing has ended on its own.
        QCOMPARE(player.state(), QProcess::Running);
        ::kill(pid_t(player.processId()), SIGTERM);
        QVERIFY(player.waitForFinished(30000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), starts ? 0 : 1);
        if (starts) {
            const QStringList aside = QDir(data).entryList(
                {QFileInfo(core).fileName() + QStringLiteral(".broken-*")},
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFileInfo(core).isFile());
        }
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A data folder on a disk that is full or fills up: the player says
    // "the disk is full" when it cannot start; when its saves fail while it
    // runs, SIGTERM still ends it cleanly with status 0; and a program killed
    // outright leaves nothing that stops or crashes the next start.
    void fullDisk()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("a small disk cannot be mounted here (needs the superuser)");
        testsupport::DevServer service({QStringLiteral("--demo")});
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        const QString envFile = disk.path() + QStringLiteral("/../env");
        {
            QFile f(envFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("IS_DEV=1\nDEV_BASE_URL=" + service.baseUrl().toUtf8() + "\nTMDB_KEY=x\n");
        }
        const QString data = disk.path() + QStringLiteral("/data");

        // Room for the settings store, not for what the device brings.
        disk.fill(160 * 1024);
        {
            PlayerRun run(data, envFile);
            QTRY_VERIFY2_WITH_TIMEOUT(run.err.contains("persisting store"), run.err.constData(), 60000);
            QCOMPARE(run.process.state(), QProcess::Running);
            run.signal(SIGTERM);
            QVERIFY(run.process.waitForFinished(30000));
            QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, run.err.constData());
            QCOMPARE(run.process.exitCode(), 0);
        }
        for (int round = 0; round < 2; ++round) {
            PlayerRun run(data, envFile);
            QTRY_VERIFY2_WITH_TIMEOUT(run.err.contains("persisting store") || run.err.contains("cannot use"),
                                      run.err.constData(), 60000);
            run.signal(SIGKILL);
            QVERIFY(run.process.waitForFinished(30000));
        }
        {
            PlayerRun run(data, envFile);
            QTRY_VERIFY2_WITH_TIMEOUT(run.err.contains("persisting store") || run.err.contains("cannot use"),
                                      run.err.constData(), 60000);
            run.signal(SIGTERM);
            QVERIFY(run.process.waitForFinished(30000));
            QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, run.err.constData());
        }

        // Nothing left at all: the window says so in words a user knows.
        QDir(data).removeRecursively();
        disk.fill(0);
        PlayerRun run(data, envFile);
        QTRY_VERIFY2_WITH_TIMEOUT(run.err.contains("cannot use its data folder"), run.err.constData(), 30000);
        QVERIFY2(run.err.contains("the disk is full"), run.err.constData());
        QCOMPARE(run.process.state(), QProcess::Running);
        run.signal(SIGTERM);
        QVERIFY(run.process.waitForFinished(30000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
