/*
 * Tests language switching. A LocalizationBloc reads language entries from a real core store in a
 * temporary folder, writes the chosen code back to that store and to appValues, and replaces the
 * process-wide word table. UtilRepository::getText and the bloc's own text lookup both read that
 * table. init seeds the store with the service's language list and marks English as the language
 * in use. cleanup resets the global table and selected code so no test inherits another's
 * language. The bloc handles requests through queued handlers, so each test calls settle before it
 * checks the store, the words or the published statuses.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "blocs/localization/localization_bloc.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

namespace {

// Builds one entry in the shape that saveCoreListData and LanguageStrings::wordsFor take: a map
// with a code, a name and a words map; an empty words map still makes a usable entry, as the
// Deutsch one shows.
QVariantMap language(const QString &code, const QString &name, const QVariantMap &words)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("name"), name},
            {QStringLiteral("words"), words}};
}

// The languages as the device service sends them.
QVariantList serviceLanguages()
{
    // Four entries with three distinct codes: the two fr entries differ in every word, so reading
    // En direct proves the first was taken, and the French season word is an integer rather than
    // text.
    return {
        language(QStringLiteral("en"), QStringLiteral("English"),
                 {{QStringLiteral("live"), QStringLiteral("Live TV")},
                  {QStringLiteral("movies"), QStringLiteral("Movies")}}),
        language(QStringLiteral("fr"), QStringLiteral("Français"),
                 {{QStringLiteral("live"), QStringLiteral("En direct")},
                  {QStringLiteral("movies"), QStringLiteral("Films")},
                  {QStringLiteral("season"), 3}}),
        // A second entry with the same code never wins over the first.
        language(QStringLiteral("fr"), QStringLiteral("Français (2)"),
                 {{QStringLiteral("live"), QStringLiteral("Direct")}}),
        language(QStringLiteral("de"), QStringLiteral("Deutsch"), {}),
    };
}

// Matches the en entry's words exactly, so after init the global table already agrees with what
// selecting English would load.
WordTable englishWords()
{
    return {{QStringLiteral("live"), QStringLiteral("Live TV")},
            {QStringLiteral("movies"), QStringLiteral("Movies")}};
}

} // namespace

// Each slot gets a fresh folder and store from init; blocs built inside a slot take m_storage by
// reference, so they must not outlive the slot, whose cleanup resets the store.
class TestLocalization : public QObject {
    Q_OBJECT

private:
    // Held through unique_ptr so each slot can rebuild them, and so choiceSurvivesRestart can
    // reset the store early to make it persist and close.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageRepository> m_storage;

    // Waits until the holder has handled everything queued.
    static void settle(LocalizationBloc &bloc)
    {
        // The spy exists before the pending count is read; with nothing pending the wait is
        // skipped, otherwise the test fails if idle does not arrive within five seconds.
        QSignalSpy idle(&bloc, &LocalizationBloc::idle);
        if (bloc.pendingHandlers() > 0)
            QVERIFY(idle.wait(5000));
    }

private slots:
    void init()
    {
        // A new temporary folder per slot keeps every test's store apart.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_storage = std::make_unique<StorageRepository>();
        // The root folder must be set before initCoreStorage, which QCoro::waitFor runs to
        // completion so the store is open when the slot begins.
        m_storage->setRootFolder(m_dir->path());
        QCoro::waitFor(m_storage->initCoreStorage());
        m_storage->saveCoreListData(serviceLanguages());
        // As the device service client leaves things at start: English in use.
        m_storage->saveCoreData(QString::fromLatin1(StorageKeys::languageCode), QStringLiteral("en"));
        // Store, appValues and the global word table all start on English together, which is the
        // state selectLanguage treats as the language in use.
        appValues().setSelectedLanguageCode(QStringLiteral("en"));
        LanguageStrings::setData(englishWords());
    }

    void cleanup()
    {
        // The store is reset before the folder, so it closes its files while the folder still
        // exists.
        m_storage.reset();
        m_dir.reset();
        // Both the word table and the selected code are process-wide, so they are cleared here or
        // the next slot would start in this slot's language.
        LanguageStrings::setData({});
        appValues().setSelectedLanguageCode(QString());
    }

    void getText_data()
    {
        QTest::addColumn<WordTable>("words");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("expected");
        const WordTable french{{QStringLiteral("live"), QStringLiteral("En direct")},
                               {QStringLiteral("empty"), QString()}};
        // With an empty table every lookup gives the default text.
        QTest::addRow("no table yet") << WordTable() << "live" << "Live" << "Live";
        QTest::addRow("word present") << french << "live" << "Live" << "En direct";
        QTest::addRow("word missing") << french << "movies" << "Movies" << "Movies";
        // Lookups are case-sensitive: Live does not find the live entry, so the default comes
        // back.
        QTest::addRow("keys are exact") << french << "Live" << "Live" << "Live";
        // A key present with an empty value yields that empty value, not the default; presence
        // decides, not emptiness.
        QTest::addRow("empty word is the table's word") << french << "empty" << "Empty" << "";
    }

    void getText()
    {
        QFETCH(WordTable, words);
        QFETCH(QString, key);
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        LanguageStrings::setData(words);
        // The static lookup and the bloc's lookup are held to the same answer for every row.
        QCOMPARE(UtilRepository::getText(key, defaultText), expected);
        LocalizationBloc bloc(*m_storage);
        QCOMPARE(bloc.text(key, defaultText), expected);
    }

    // wordsFor takes the first entry with the code and keeps only text-valued words; it gives an
    // empty result both for an unknown code and for an entry whose words is not a map.
    void wordTableFromServiceEntry()
    {
        // Non-text words are left out: their lookups give the default.
        const auto words = LanguageStrings::wordsFor(serviceLanguages(), QStringLiteral("fr"));
        QVERIFY(words);
        QCOMPARE(words->value(QStringLiteral("live")), QStringLiteral("En direct"));
        QVERIFY(!words->contains(QStringLiteral("season")));
        QVERIFY(!LanguageStrings::wordsFor(serviceLanguages(), QStringLiteral("xx")));
        // The it entry has words as a string instead of a map, so no table is built for it.
        QVariantList broken{QVariantMap{{QStringLiteral("code"), QStringLiteral("it")},
                                        {QStringLiteral("words"), QStringLiteral("oops")}}};
        QVERIFY(!LanguageStrings::wordsFor(broken, QStringLiteral("it")));
    }

    void selectLanguage_data()
    {
        QTest::addColumn<QString>("code");
        // An empty list means the bloc must publish nothing at all.
        QTest::addColumn<QStringList>("published");  // statuses, in order
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<QString>("liveWord");       // getText("live", "Live") afterwards
        QTest::addColumn<QString>("seasonWord");     // getText("season", "Season") afterwards

        // Selecting the language already in use publishes nothing and keeps the English table.
        QTest::addRow("language in use") << "en" << QStringList() << "en" << "Live TV" << "Season";
        QTest::addRow("french") << "fr" << QStringList{"SELECT", "SELECTED"} << "fr" << "En direct"
                                << "Season";
        // de has an empty words map, so live falls back to Live rather than Live TV: the table was
        // replaced, not merged.
        QTest::addRow("language without words")
            << "de" << QStringList{"SELECT", "SELECTED"} << "de" << "Live" << "Season";
        // An unknown code is still stored and set as selected after SELECT, but never reaches
        // SELECTED, and the English table stays loaded.
        QTest::addRow("code not in the list")
            << "xx" << QStringList{"SELECT"} << "xx" << "Live TV" << "Season";
    }

    void selectLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, published);
        QFETCH(QString, storedCode);
        QFETCH(QString, liveWord);
        QFETCH(QString, seasonWord);

        const QString codeKey = QString::fromLatin1(StorageKeys::languageCode);
        // A marker that shows whether the store was written at all.
        m_storage->saveCoreData(codeKey, QStringLiteral("en"));

        LocalizationBloc bloc(*m_storage);
        QStringList statuses;
        QStringList codes;
        // Records the status and code at every stateChanged, so the order of the intermediate
        // states is checked, not only the final one.
        connect(&bloc, &LocalizationBloc::stateChanged, this, [&] {
            statuses << bloc.statusName();
            codes << bloc.selectedCode();
        });
        QSignalSpy words(&bloc, &LocalizationBloc::wordsChanged);
        // Taken before the call; a SELECTED outcome must raise it.
        const int revision = bloc.wordsRevision();

        bloc.selectLanguage(code);
        settle(bloc);

        QCOMPARE(statuses, published);
        QCOMPARE(m_storage->getCoreData(codeKey), storedCode);
        // The store and appValues must both end on storedCode, even for a code that is not in the
        // list.
        QCOMPARE(appValues().selectedLanguageCode(), storedCode);
        QCOMPARE(UtilRepository::getText(QStringLiteral("live"), QStringLiteral("Live")), liveWord);
        QCOMPARE(UtilRepository::getText(QStringLiteral("season"), QStringLiteral("Season")), seasonWord);
        if (published.contains(QStringLiteral("SELECTED"))) {
            QCOMPARE(bloc.state(), (LocalizationState{LocalizationProcessStatus::SELECTED, code}));
            QCOMPARE(codes.last(), code);
            QVERIFY(bloc.wordsRevision() > revision);
        }
        // The language-in-use case must leave the default state and emit no wordsChanged.
        if (published.isEmpty()) {
            QCOMPARE(bloc.state(), LocalizationState{});
            QCOMPARE(words.count(), 0);
        }
    }

    void languageInUseLeavesStoreUntouched()
    {
        // Even a store that would fail a write is not reached.
        const QString codeKey = QString::fromLatin1(StorageKeys::languageCode);
        // A run with no state change on this store shows that selectLanguage returns before any
        // store access when the code is already in use.
        StorageRepository closed; // no core store open: any access throws
        LocalizationBloc bloc(closed);
        QSignalSpy changes(&bloc, &LocalizationBloc::stateChanged);
        bloc.selectLanguage(QStringLiteral("en"));
        settle(bloc);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_storage->getCoreData(codeKey), QStringLiteral("en"));
    }

    // Three requests are queued without settling in between; the last one must decide the state,
    // the table and the stored code.
    void switchingOnAndBack()
    {
        LocalizationBloc bloc(*m_storage);
        bloc.selectLanguage(QStringLiteral("xx"));
        bloc.selectLanguage(QStringLiteral("fr"));
        bloc.selectLanguage(QStringLiteral("en"));
        settle(bloc);
        QCOMPARE(bloc.state(),
                 (LocalizationState{LocalizationProcessStatus::SELECTED, QStringLiteral("en")}));
        QCOMPARE(UtilRepository::getText(QStringLiteral("live"), QStringLiteral("Live")),
                 QStringLiteral("Live TV"));
        QCOMPARE(m_storage->getCoreData(QString::fromLatin1(StorageKeys::languageCode)),
                 QStringLiteral("en"));
    }

    void choiceSurvivesRestart()
    {
        {
            // The inner scope destroys the bloc before the store is reset, so nothing still refers
            // to the store once it is closed.
            LocalizationBloc bloc(*m_storage);
            bloc.selectLanguage(QStringLiteral("fr"));
            settle(bloc);
        }
        m_storage.reset(); // persists and closes
        StorageRepository reopened;
        reopened.setRootFolder(m_dir->path());
        QCoro::waitFor(reopened.initCoreStorage());
        // A second StorageRepository on the same folder reads fr, so the choice reached the file
        // and not only memory.
        QCOMPARE(reopened.getCoreData(QString::fromLatin1(StorageKeys::languageCode)),
                 QStringLiteral("fr"));
    }

    void stateTextAndEquality()
    {
        const LocalizationState a{LocalizationProcessStatus::SELECTED, QStringLiteral("fr")};
        // toString puts the status name and the code each in braces, separated by four bars.
        QCOMPARE(a.toString(), QStringLiteral("state is {SELECTED} |||| {fr}"));
        // copyWith with only a status keeps the code, and equality compares both status and code.
        QVERIFY(a == a.copyWith(LocalizationProcessStatus::SELECTED));
        QVERIFY(!(a == a.copyWith(LocalizationProcessStatus::SELECT)));
        QVERIFY(!(a == a.copyWith(LocalizationProcessStatus::SELECTED, QStringLiteral("en"))));
    }
};

QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
