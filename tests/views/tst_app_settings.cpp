// The typed settings object of the screens over a real store: defaults, stored
// forms, refused values, one notification per property, and the per-playlist
// hidden-category list following the playlist that is open.

#include <QCoroTask>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "views/app/app_settings.h"

namespace {

// Each test builds its own Env over a fresh temporary folder, so no stored value leaks between
// rows. Member order matters: dir and storage are constructed before util, which takes storage by
// reference, and settings is created last, inside the constructor body, once the core store is
// ready.
struct Env {
    QTemporaryDir dir;
    StorageRepository storage;
    UtilRepository util{storage};
    std::unique_ptr<AppSettings> settings;
    Env()
    {
        storage.setRootFolder(dir.path());
        // The core store is initialised synchronously before AppSettings is built over it.
        QCoro::waitFor(storage.initCoreStorage());
        settings = std::make_unique<AppSettings>(util);
    }
    // Looks up the property's notify signal through the meta-object, so each data row can spy on
    // whatever signal its property declares without naming it.
    std::unique_ptr<QSignalSpy> spy(const char *property) const
    {
        const QMetaObject *meta = settings->metaObject();
        const QMetaProperty p = meta->property(meta->indexOfProperty(property));
        return std::make_unique<QSignalSpy>(settings.get(), p.notifySignal());
    }
};

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    // key "" = the property has no key of its own to check; written invalid:
    // stored text stays as it was.
    void typedProperties_data()
    {
        // Columns: property name, storage key, value read when nothing is stored, value written,
        // exact text expected in the store afterwards, and value read back. An empty storedAs
        // marks a refused write, which must store nothing and emit nothing.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("absent");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QVariant>("readBack");
        QTest::addRow("layout grid") << QByteArray("contentCategoryViewMode") << "content-category-view-mode"
                                     << QVariant("list") << QVariant("grid") << "grid" << QVariant("grid");
        // tiles is not a known layout: the key stays empty and the read still yields the default
        // list.
        QTest::addRow("layout unknown") << QByteArray("contentCategoryViewMode") << "content-category-view-mode"
                                        << QVariant("list") << QVariant("tiles") << "" << QVariant("list");
        QTest::addRow("sort z-a") << QByteArray("sortChannelType") << "sort-channel-type"
                                  << QVariant("default") << QVariant("z-a") << "z-a" << QVariant("z-a");
        QTest::addRow("stream HLS") << QByteArray("streamFormat") << "stream-format"
                                    << QVariant("0") << QVariant("2") << "2" << QVariant("2");
        QTest::addRow("24-hour clock") << QByteArray("timeFormat") << "time-format"
                                       << QVariant("12-hour") << QVariant("24-hour") << "24-hour" << QVariant("24-hour");
        QTest::addRow("refresh daily to never") << QByteArray("contentUpdatePeriod") << "content-update-period"
                                                << QVariant("1") << QVariant("0") << "0" << QVariant("0");
        // 7 is refused like an unknown layout, so the period reads back as its default 1.
        QTest::addRow("refresh weekly refused") << QByteArray("contentUpdatePeriod") << "content-update-period"
                                                << QVariant("1") << QVariant("7") << "" << QVariant("1");
        // A false boolean is stored as the text 0.
        QTest::addRow("subtitles off") << QByteArray("subtitleEnabled") << "subtitle-enabled"
                                       << QVariant(true) << QVariant(false) << "0" << QVariant(false);
        QTest::addRow("subtitle size") << QByteArray("subtitleSize") << "subtitle-size"
                                       << QVariant(20.0) << QVariant(21.0) << "21.0" << QVariant(21.0);
        // An over-large size is clamped rather than refused: 80 is stored and read back as 60.0,
        // and because the stored value changes, one notification follows.
        QTest::addRow("subtitle size too large") << QByteArray("subtitleSize") << "subtitle-size"
                                                 << QVariant(20.0) << QVariant(80.0) << "60.0" << QVariant(60.0);
        // Colours are stored as the decimal text of their 32-bit ARGB value: alpha 128 with full
        // red is 0x80FF0000.
        QTest::addRow("subtitle colour") << QByteArray("subtitleColor") << "subtitle-color"
                                         << QVariant(QColor(Qt::white)) << QVariant(QColor(255, 0, 0, 128))
                                         << QString::number(0x80FF0000u) << QVariant(QColor(255, 0, 0, 128));
        QTest::addRow("subtitle background") << QByteArray("subtitleBackgroundColor") << "subtitle-background-color"
                                             << QVariant(QColor::fromRgba(0x61000000u)) << QVariant(QColor(Qt::black))
                                             << QString::number(0xFF000000u) << QVariant(QColor(Qt::black));
    }
    void typedProperties()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, absent);
        QFETCH(QVariant, written);
        QFETCH(QString, storedAs);
        QFETCH(QVariant, readBack);
        Env env;
        AppSettings &s = *env.settings;
        // On a fresh store the property reads its absent default before any write.
        QCOMPARE(s.property(property), absent);
        auto changed = env.spy(property);
        // QObject::setProperty only reports that the setter was reached, so a refused value still
        // returns true; refusal shows only in the store and the spy.
        QVERIFY(s.setProperty(property, written));
        QCOMPARE(env.storage.getCoreData(key), storedAs);
        QCOMPARE(s.property(property), readBack);
        QCOMPARE(changed->count(), storedAs.isEmpty() ? 0 : 1);
        // Writing the same value again neither stores nor notifies.
        s.setProperty(property, written);
        QCOMPARE(changed->count(), storedAs.isEmpty() ? 0 : 1);
        // A write by a service outside the screens notifies as well.
        env.storage.saveCoreData(key, QString());
        // Refused rows go from 0 to 1 notification; stored rows go from 1 to 2.
        QCOMPARE(changed->count(), storedAs.isEmpty() ? 1 : 2);
        QCOMPARE(s.property(property), absent);
    }

    // Walks the open playlist through none, A, B, A, A again and A closed, counting both signals
    // at each step.
    void hiddenCategoriesFollowTheOpenPlaylist()
    {
        Env env;
        AppSettings &s = *env.settings;
        auto hasStore = env.spy("hasPlaylistStore");
        auto locked = env.spy("lockedCategories");
        const QStringList ids{"7", "9"};

        // No playlist yet: empty, and a write is refused without a throw.
        QVERIFY(!s.hasPlaylistStore());
        // With no store the write is dropped: the list stays empty and nothing is notified.
        s.setLockedCategories(ids);
        QVERIFY(s.lockedCategories().isEmpty());
        QCOMPARE(locked->count(), 0);

        // Opening A flips hasPlaylistStore and also notifies lockedCategories once, because the
        // list now comes from a store.
        QCoro::waitFor(env.storage.initDataStroage(QStringLiteral("A")));
        QVERIFY(s.hasPlaylistStore());
        QCOMPARE(hasStore->count(), 1);
        QCOMPARE(locked->count(), 1);
        s.setLockedCategories(ids);
        // The list is stored under locked-channels as comma-joined text: {7, 9} becomes 7,9.
        QCOMPARE(env.storage.getStringData(QStringLiteral("locked-channels")), QStringLiteral("7,9"));
        QCOMPARE(locked->count(), 2);

        QCoro::waitFor(env.storage.initDataStroage(QStringLiteral("B")));
        // Switching to B notifies again and reads B's own empty list, while A's list stays in A's
        // store and comes back when A is reopened.
        QCOMPARE(locked->count(), 3);
        QVERIFY(s.lockedCategories().isEmpty());
        QCoro::waitFor(env.storage.initDataStroage(QStringLiteral("A")));
        QCOMPARE(s.lockedCategories(), ids);
        // Reopening the store that is already current changes nothing.
        QCoro::waitFor(env.storage.initDataStroage(QStringLiteral("A")));
        // The switch back to A raised the count to 4; reopening the current A leaves it there.
        QCOMPARE(locked->count(), 4);

        // The open playlist is deleted.
        env.storage.closeDataStorage(QStringLiteral("A"));
        QVERIFY(!s.hasPlaylistStore());
        QVERIFY(s.lockedCategories().isEmpty());
        // Four hasPlaylistStore notifications: opening A, switching to B, switching back to A, and
        // the close.
        QCOMPARE(hasStore->count(), 4);
        QCOMPARE(locked->count(), 5);
    }
};

// A core application without a window is enough, since no screen is shown.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
