// One running program per data folder: later starts reach the running one,
// however they name the folder and whatever their environment says.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "platform/single_instance.h"

namespace {

// A copy of this test that holds a folder's lock until it is killed.
int holdLock(const QString &folder)
{
    SingleInstance held(folder);
    std::printf(held.isPrimary() ? "HOLDING\n" : "REFUSED\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

void setRuntime(const QString &runtime, const QString &temp)
{
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TMPDIR", temp.toUtf8());
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setRuntime(m_runtime.path(), m_runtime.path());
    }

    // A later start on the same folder, however it reached it, is refused and
    // brings the running one forward; another folder is another program.
    void laterStartsReachTheRunningOne_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("the same path") << "same";
        QTest::addRow("a trailing slash and a dot") << "spelled";
        QTest::addRow("a link to the folder") << "link";
        QTest::addRow("another runtime folder") << "runtime";
        QTest::addRow("another temporary folder") << "temp";
    }
    void laterStartsReachTheRunningOne()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        auto first = std::make_unique<SingleInstance>(data);
        QVERIFY(first->isPrimary());
        QVERIFY(QFileInfo(data).isDir());
        QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

        QString second = data;
        if (how == QLatin1String("spelled"))
            second = data + QStringLiteral("/./");
        if (how == QLatin1String("link")) {
            second = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(data, second));
        }
        QTemporaryDir elsewhere;
        if (how == QLatin1String("runtime"))
            setRuntime(elsewhere.path(), m_runtime.path());
        if (how == QLatin1String("temp"))
            setRuntime(m_runtime.path(), elsewhere.path());
        {
            SingleInstance later(second);
            QVERIFY(!later.isPrimary());
            QVERIFY(later.activateRunning());
            QVERIFY(asked.wait(5000));
            QCOMPARE(asked.size(), 1);
        }
        setRuntime(m_runtime.path(), m_runtime.path());

        SingleInstance other(dir.filePath(QStringLiteral("other")));
        QVERIFY(other.isPrimary());

        // Once the first has ended, the next start runs.
        first.reset();
        SingleInstance next(second);
        QVERIFY(next.isPrimary());
    }

    // A program killed outright leaves its lock file behind, not its lock.
    void aKilledProgramsLockIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), dir.path()});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("HOLDING"));
        QVERIFY(!SingleInstance(dir.path()).isPrimary());
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(SingleInstance(dir.path()).isPrimary());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--hold")
        return holdLock(QString::fromLocal8Bit(argv[2]));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
