// Parental control rules: the adult-word test and the PIN, kept as a salted
// hash in a real core store (older clear-text PINs still open and are replaced).

#include <QCoroTask>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"

namespace {

// Key under which the PIN record is kept in the core store.
const QString kLockCode = QString::fromLatin1(StorageKeys::lockCode);
// Prefix of every hashed record; clear-text records lack it, which is how these tests tell a
// replaced record from a kept one.
const QString kScheme = QStringLiteral("pbkdf2-sha256$");

// One installation: its own temporary folder, core store and a UtilRepository bound to that store.
// Members are built in declaration order, so the store exists before util takes it, and the
// constructor opens the store before any test uses it.
struct Install {
    QTemporaryDir dir;
    StorageRepository storage;
    UtilRepository util{storage};
    Install()
    {
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
    }
    // Raw PIN record, or an empty text when none is stored.
    QString record() const { return storage.getCoreData(kLockCode); }
};

} // namespace

class TestParental : public QObject {
    Q_OBJECT
private slots:
    void adultWords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("adult");
        // A listed adult word anywhere in the title makes it adult, even inside a longer word as
        // in XXXtra.
        QTest::addRow("Adult Movies") << "Adult Movies" << true;
        QTest::addRow("XXX") << "XXX" << true;
        QTest::addRow("Pornography") << "Pornography" << true;
        QTest::addRow("Adults only") << "Adults only" << true;
        QTest::addRow("inside a word") << "FR| XXXtra Hot" << true;
        QTest::addRow("Family") << "Family" << false;
        // Two x's are not enough: XX and Xbox do not match.
        QTest::addRow("two x") << "Xbox XX Show" << false;
        QTest::addRow("empty") << "" << false;
    }
    void adultWords()
    {
        QFETCH(QString, title);
        QFETCH(bool, adult);
        QCOMPARE(UtilRepository::isAdult(title), adult);
    }

    void defaultPinIsABuildSetting()
    {
        // The default PIN comes from a build-time macro and may never be empty.
        QCOMPARE(UtilRepository::defaultLockCode(), QStringLiteral(VANTIRO_DEFAULT_PIN));
        QVERIFY(!UtilRepository::defaultLockCode().isEmpty());
    }

    // stored: what older versions or this one left under "lock-code" ("" = none);
    // after: "hash" when the record must now be a hash that still opens with
    // `entered`, "same" when it must be unchanged.
    void checkingThePin_data()
    {
        // A hash made with a fixed salt, so the hash rows start from a known valid record whose
        // PIN is 2468.
        const QString pin = UtilRepository::defaultLockCode();
        const QString hashed = UtilRepository::hashLockCode(QStringLiteral("2468"), "0123456789abcdef", 1000);
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        // With no record only the default PIN opens, and opening with it writes a hashed record.
        QTest::addRow("none stored, default PIN") << "" << pin << true << "hash";
        QTest::addRow("none stored, other PIN") << "" << "1234" << false << "same";
        QTest::addRow("none stored, empty entry") << "" << "" << false << "same";
        // A clear-text record opens only on an exact match, and that match replaces it with a
        // hash.
        QTest::addRow("clear PIN, right") << "4321" << "4321" << true << "hash";
        QTest::addRow("clear PIN, default refused") << "4321" << pin << false << "same";
        QTest::addRow("clear PIN, its prefix") << "4321" << "432" << false << "same";
        QTest::addRow("clear PIN of two letters") << "ab" << "ab" << true << "hash";
        QTest::addRow("hash, right") << hashed << "2468" << true << "same";
        QTest::addRow("hash, wrong") << hashed << "2469" << false << "same";
        // Entering the stored hash string itself is refused.
        QTest::addRow("hash, the record itself") << hashed << hashed << false << "same";
        // A record with the scheme prefix but unusable parts opens with nothing, not even the
        // default, and is left as it was.
        QTest::addRow("damaged hash") << "pbkdf2-sha256$x$y$z" << pin << false << "same";
    }
    void checkingThePin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        QFETCH(QString, after);
        Install install;
        // An empty stored value means no record is written, so the key stays absent.
        if (!stored.isEmpty())
            install.storage.saveCoreData(kLockCode, stored);
        QCOMPARE(install.util.checkLockCode(entered), accepted);
        if (after == QLatin1String("same")) {
            QCOMPARE(install.record(), stored);
            return;
        }
        // After a success the record is a hash, and the entered PIN does not appear between dollar
        // signs inside it.
        QVERIFY(install.record().startsWith(kScheme));
        QVERIFY(!install.record().contains(QLatin1Char('$') + entered + QLatin1Char('$')));
        // The hash opens with the same PIN, every time (unlimited checks).
        for (int i = 0; i < 3; ++i)
            QVERIFY(install.util.checkLockCode(entered));
        // A longer PIN sharing the same start is refused.
        QVERIFY(!install.util.checkLockCode(entered + QLatin1Char('0')));
    }

    void changingThePin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("stored");
        // saveLockCode accepts one to four characters; empty and five-character PINs are refused.
        QTest::addRow("two characters") << "12" << true;
        QTest::addRow("four digits") << "9876" << true;
        QTest::addRow("one letter") << "z" << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("five characters") << "12345" << false;
    }
    void changingThePin()
    {
        QFETCH(QString, pin);
        QFETCH(bool, stored);
        Install install;
        const QString defaultPin = UtilRepository::defaultLockCode();
        QCOMPARE(install.util.saveLockCode(pin), stored);
        QCOMPARE(install.util.checkLockCode(pin), stored);
        // A refused PIN leaves the default in force.
        QCOMPARE(install.util.checkLockCode(defaultPin), !stored);
        // This holds even for a refused save: the check of the default PIN above found no record
        // and wrote its hash, as in the none-stored default row.
        QVERIFY(install.record().startsWith(kScheme));
    }

    void saltIsPerInstall()
    {
        // The same PIN saved in two installations gives different records, so each installation
        // has its own salt.
        Install one, two;
        QVERIFY(one.util.saveLockCode(QStringLiteral("1111")));
        QVERIFY(two.util.saveLockCode(QStringLiteral("1111")));
        QVERIFY(one.record() != two.record());
        // The salt stays with the installation.
        const QString first = one.record();
        // Saving the same PIN again in one installation gives the identical record, so the salt is
        // reused rather than drawn anew.
        QVERIFY(one.util.saveLockCode(QStringLiteral("1111")));
        QCOMPARE(one.record(), first);
    }
};

QTEST_GUILESS_MAIN(TestParental)
#include "tst_parental.moc"
