// The program itself, started on data folders that are damaged or cannot be
// used: it never sits silently. A damaged store file is set aside and the
// player starts; a folder it cannot use gives a window that says so, a line
// on the standard error and a non-zero exit.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "repositories/storage/key_value_store.h"
#include "repositories/storage/storage_keys.h"
#include "support/test_support.h"

// Starts the real player binary as a child process on a damaged or unusable data folder. The test
// reads the standard error until the expected line appears, ends the process with SIGTERM, and
// checks its exit code. For a damaged store it also checks that exactly one broken copy was set
// aside and a new store file made.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Each row names a kind of damage, the text the standard error must show, and whether the
    // player runs on (exit code 0 after SIGTERM) or shows the failure window (exit code 1).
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
        // The path comes from KeyValueStore::fileNameFor, so the test damages the very file the
        // player opens.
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
                // Three hundred keys of 400 characters give the file real content, so halving it
                // cuts through stored data. The inner scope ends the store's lifetime before the
                // file is touched.
                auto store = KeyValueStore::open(data, QString::fromLatin1(StorageKeys::coreStoreName));
                for (int i = 0; i < 300; ++i)
                    store->putText(QStringLiteral("k%1").arg(i), QString(400, QLatin1Char('s')));
            }
            // The -wal and -shm side files are removed, so only the damaged main file is left for
            // the player.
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
                // A folder takes the store file's name, so the player finds something it cannot
                // open as a file.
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
        // The slot above gathers the standard error into err as it arrives, and QTRY keeps
        // processing events so that slot runs, for up to 30 s.
        QTRY_VERIFY2_WITH_TIMEOUT(err.contains(line.toUtf8()), err.constData(), 30000);
        // Either way a window waits for the user: nothing has ended on its own.
        QCOMPARE(player.state(), QProcess::Running);
        ::kill(pid_t(player.processId()), SIGTERM);
        QVERIFY(player.waitForFinished(30000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), starts ? 0 : 1);
        if (starts) {
            // Exactly one entry named after the store with ".broken-*" must exist. Files and
            // folders both count, since the "folder" row sets aside a folder. A new store file
            // must also be in its place.
            const QStringList aside = QDir(data).entryList(
                {QFileInfo(core).fileName() + QStringLiteral(".broken-*")},
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFileInfo(core).isFile());
        }
        // Write permission is given back so QTemporaryDir can delete the read-only folder when it
        // goes out of scope.
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
