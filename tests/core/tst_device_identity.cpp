#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "platform/machine_id.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/app_values.h"

namespace {

const QString idKey = QString::fromLatin1(StorageKeys::windowsDeviceId);
const QString macKey = QString::fromLatin1(StorageKeys::macAddress);

} // namespace

// Each "start" is a fresh StorageRepository on the same data folder, as in a
// new run of the program; the machine id comes from a file given through
// VANTIRO_MACHINE_ID_FILE.
class TestDeviceIdentity : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_idFile;

    void writeMachineId(const QByteArray &content)
    {
        QFile file(m_idFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // One start of the program: open the core store, derive the identity.
    // Returns the stored identifier; deviceId is left in appValues().
    QString start(const std::function<void(StorageRepository &)> &before = {})
    {
        appValues().setDeviceId(QString());
        appValues().setMacAddress(QString());
        StorageRepository storage;
        storage.setRootFolder(m_dir->path() + QStringLiteral("/data"));
        QCoro::waitFor(storage.initCoreStorage());
        if (before)
            before(storage);
        UtilRepository util(storage);
        const bool done = QCoro::waitFor(util.getDeviceId());
        if (!done)
            qWarning("getDeviceId answered false");
        return storage.getCoreData(idKey);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_idFile = m_dir->filePath(QStringLiteral("machine-id"));
        qputenv("VANTIRO_MACHINE_ID_FILE", m_idFile.toLocal8Bit());
    }

    void cleanup()
    {
        qunsetenv("VANTIRO_MACHINE_ID_FILE");
        m_dir.reset();
    }

    void firstAndSecondStart()
    {
        writeMachineId("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
        const QString stored = start();
        QCOMPARE(stored, QStringLiteral("3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"));
        QCOMPARE(stored.size(), 36);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(stored)
                    .hasMatch());
        QCOMPARE(appValues().deviceId(), QStringLiteral("WINDOWS-") + stored);
        const QString firstId = appValues().deviceId();

        // The platform now answers differently (or not at all): the stored
        // identity is kept and the platform's answer is never used.
        writeMachineId("ffffffffffffffffffffffffffffffff\n");
        QCOMPARE(start(), stored);
        QCOMPARE(appValues().deviceId(), firstId);
        QFile::remove(m_idFile);
        QCOMPARE(start(), stored);
        QCOMPARE(appValues().deviceId(), firstId);
    }

    void platformAnswers_data()
    {
        QTest::addColumn<QByteArray>("fileContent"); // empty: no file
        QTest::addColumn<QString>("expectedStored"); // empty: a random identifier
        QTest::addRow("plain machine-id")
            << QByteArray("0123456789abcdef0123456789ABCDEF\n")
            << "01234567-89AB-CDEF-0123-456789ABCDEF";
        QTest::addRow("already a GUID in braces")
            << QByteArray("{5b0b8e3a-1f2d-4c6e-9a7b-0c1d2e3f4a5b}")
            << "5B0B8E3A-1F2D-4C6E-9A7B-0C1D2E3F4A5B";
        QTest::addRow("no file") << QByteArray() << "";
        QTest::addRow("empty file") << QByteArray("\n") << "";
        QTest::addRow("not hexadecimal") << QByteArray("0123456789abcdef0123456789abcdeg\n") << "";
        QTest::addRow("too short") << QByteArray("0123456789abcdef\n") << "";
    }

    // Without a usable machine identifier a random one is made once and kept
    // in the data folder: two such machines are two devices, and one machine
    // stays the same device even when its core store is lost.
    void platformAnswers()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, expectedStored);
        if (!fileContent.isEmpty())
            writeMachineId(fileContent);
        const QString stored = start();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(stored)
                    .hasMatch());
        QCOMPARE(appValues().deviceId(), QStringLiteral("WINDOWS-") + stored);
        if (!expectedStored.isEmpty()) {
            QCOMPARE(stored, expectedStored);
            return;
        }
        const QString kept = m_dir->path() + QStringLiteral("/data/machine-id");
        QVERIFY(QFile::exists(kept));
        QVERIFY(!(QFile::permissions(kept) & (QFile::ReadOther | QFile::ReadGroup)));

        const QString coreFile = m_dir->path() + QStringLiteral("/data/")
                                 + KeyValueStore::fileNameFor(QString::fromLatin1(StorageKeys::coreStoreName));
        QVERIFY(QFile::remove(coreFile));
        QCOMPARE(start(), stored);

        // Another machine in the same state (its own data folder) is another device.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(start() != stored);
    }

    void lastMacAddressShowsAtStart()
    {
        writeMachineId("00112233445566778899aabbccddeeff");
        start();
        QCOMPARE(appValues().macAddress(), QString());
        start([](StorageRepository &s) { s.saveCoreData(macKey, QStringLiteral("00:1A:79:12:34:56")); });
        QCOMPARE(appValues().macAddress(), QStringLiteral("00:1A:79:12:34:56"));
        start();
        QCOMPARE(appValues().macAddress(), QStringLiteral("00:1A:79:12:34:56"));
    }

    void withoutCoreStore()
    {
        // Never fails: the identity still comes from the platform.
        writeMachineId("00112233445566778899aabbccddeeff");
        StorageRepository storage; // core store never opened
        UtilRepository util(storage);
        appValues().setDeviceId(QString());
        QVERIFY(QCoro::waitFor(util.getDeviceId()));
        QCOMPARE(appValues().deviceId(), QStringLiteral("WINDOWS-00112233-4455-6677-8899-AABBCCDDEEFF"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "tst_device_identity.moc"
