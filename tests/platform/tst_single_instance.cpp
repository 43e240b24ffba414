// One running program per data folder: later starts reach the running one.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/single_instance.h"

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void laterStartsReachTheRunningOne()
    {
        auto first = std::make_unique<SingleInstance>(QStringLiteral("/data/a"));
        QVERIFY(first->isPrimary());
        QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

        SingleInstance second(QStringLiteral("/data/a/")); // the same folder, written otherwise
        QVERIFY(!second.isPrimary());
        QVERIFY(second.activateRunning());
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.size(), 1);

        // Another data folder is another program.
        SingleInstance other(QStringLiteral("/data/b"));
        QVERIFY(other.isPrimary());

        // Once the first has ended, the next start runs.
        first.reset();
        SingleInstance next(QStringLiteral("/data/a"));
        QVERIFY(next.isPrimary());
    }

    void aCrashedProgramsLockIsTakenOver()
    {
        // A lock as this machine writes it, but of a program that is gone:
        // the pid of a finished process.
        const QString lock = m_runtime.filePath(SingleInstance::keyFor(QStringLiteral("/data/c")) + QStringLiteral(".lock"));
        QByteArray content;
        {
            QLockFile model(lock);
            QVERIFY(model.tryLock(0));
            QFile file(lock);
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = file.readAll();
        }
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId(); // only known while it runs
        QVERIFY(gone.waitForFinished());
        content = QByteArray::number(pid) + content.mid(content.indexOf('\n'));
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SingleInstance again(QStringLiteral("/data/c"));
        QVERIFY(again.isPrimary());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
