// The settings dialogs' rules over the real stores and the real readers of
// what they store: the choice dialogs, the language list, the subtitle size
// and colours, the PIN change, hidden categories and clearing history.

#include <QSignalSpy>
#include <QTest>

#include "blocs/localization/localization_bloc.h"
#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "state/state_env.h"
#include "views/app/app_settings.h"
#include "views/setting/section_choice_controller.h"
#include "views/setting/setting_choice_controller.h"
#include "views/setting/setting_lock_controller.h"
#include "views/setting/setting_screen_controller.h"
#include "views/setting/setting_subtitle_controller.h"

namespace K = StorageKeys;

namespace {

// A content state holder whose catalogue the test sets directly.
class FixtureBloc : public ContentBloc {
public:
    using ContentBloc::ContentBloc;
    // Publishes a copy of the current state marked LOADED with the given changes applied, so any
    // controller bound to this holder sees the catalogue at once, without a loading step.
    void show(const ContentStateChanges &changes)
    {
        publish(state().copyWith(ContentProcessStatus::LOADED, changes));
    }
};

// The first two entries, "all" and "favorites", come ahead of two real categories whose ids are
// the prefix plus 1 and 2. For example, "M" gives M1 and M2.
CategoryList categories(const QString &prefix)
{
    return {CategoryModel::create("all", "All"), CategoryModel::create("favorites", "Favorites"),
            CategoryModel::create(prefix + "1", prefix + " one"),
            CategoryModel::create(prefix + "2", prefix + " two")};
}

// A watched series gets progress 0.5 and an unwatched one gets 0.0, so the clear-history dialog
// has both kinds to tell apart.
ContentPtr series(const QString &id, bool watched)
{
    auto c = std::make_shared<ContentModel>();
    c->id = id;
    c->title = QStringLiteral("Series ") + id;
    c->watched = watched;
    c->progress = watched ? 0.5 : 0.0;
    return c;
}

// Reads a value from the core store, which the choice dialogs and subtitle settings write to.
QString core(const char *key)
{
    return getIt<StorageRepository>().getCoreData(QString::fromLatin1(key));
}

// Reads a value through getStringData, the store the hidden-category and history tests first open
// with initDataStroage.
QString data(const char *key)
{
    return getIt<StorageRepository>().getStringData(QString::fromLatin1(key));
}

// QVERIFY inside a void helper returns only from the helper, so a failed save is recorded as a
// failure but the calling test goes on running.
void setData(const char *key, const QString &value)
{
    QVERIFY(getIt<StorageRepository>().saveStringData(QString::fromLatin1(key), value));
}

} // namespace

class TestSettingDialogs : public QObject {
    Q_OBJECT

private slots:
    // First use, Cancel, OK, and what the program reads afterwards.
    void choiceDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("firstChecked");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        // firstChecked is the index checked before anything is stored, choice is the index picked,
        // and stored is the text written under key on OK. For example, layout starts at 0, and
        // picking 1 stores "grid".
        QTest::addRow("layout") << "SettingLayoutWidget" << K::contentCategoryViewMode << 0 << 1 << "grid";
        QTest::addRow("sort") << "SettingSortWidget" << K::sortChannelType << 0 << 2 << "z-a";
        // For stream format, -1 means no option is checked on first use, and the stored text is
        // the chosen index itself, "2".
        QTest::addRow("stream format") << "SettingStreamFormatWidget" << K::streamFormat << -1 << 2 << "2";
        QTest::addRow("update period") << "SettingAutomaticWidget" << K::contentUpdatePeriod << 1 << 0 << "0";
        QTest::addRow("time format") << "SettingTimeWidget" << K::timeFormat << 0 << 1 << "24-hour";
    }
    void choiceDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, key);
        QFETCH(int, firstChecked);
        QFETCH(int, choice);
        QFETCH(QString, stored);
        // The empty value checked after Cancel depends on each row starting from its own
        // environment.
        statetest::Env env;
        AppSettings settings(getIt<UtilRepository>());

        SettingChoiceController cancelled;
        cancelled.setDialog(dialog);
        QCOMPARE(cancelled.checkedIndex(), firstChecked);
        // Layout and time format offer two options each; sort, stream format and update period
        // offer three.
        QCOMPARE(cancelled.options().size(), dialog == "SettingLayoutWidget" || dialog == "SettingTimeWidget" ? 2 : 3);
        // choose only moves the check mark. Nothing reaches the store until accept.
        cancelled.choose(choice);
        QCOMPARE(cancelled.checkedIndex(), choice);
        // Closed without OK: nothing is stored.
        QCOMPARE(env.storage().getCoreData(key), QString());

        SettingChoiceController accepted;
        accepted.setDialog(dialog);
        QCOMPARE(accepted.checkedIndex(), firstChecked);
        accepted.choose(choice);
        // accept returns true once the choice is written, and the same key then holds the row's
        // stored text.
        QVERIFY(accepted.accept());
        QCOMPARE(env.storage().getCoreData(key), stored);

        // What reads each setting sees the new value.
        openPlaylist().setServerUrl(QStringLiteral("http://p.tv"));
        openPlaylist().setLiveStreamFormat(QStringLiteral("ts"));
        const QString live = getIt<PlayerRepository>().getPlayUrl("live", "7", "ts");
        // Each dialog is checked against its own reader. For time format, the stored "24-hour" is
        // read back as the pattern "HH:mm".
        if (dialog == "SettingLayoutWidget")
            QCOMPARE(settings.contentCategoryViewMode(), stored);
        else if (dialog == "SettingSortWidget")
            QCOMPARE(settings.sortChannelType(), stored);
        else if (dialog == "SettingStreamFormatWidget")
            QVERIFY2(live.endsWith(".m3u8"), qPrintable(live));
        else if (dialog == "SettingAutomaticWidget")
            QCOMPARE(settings.contentUpdatePeriod(), stored);
        else
            QCOMPARE(getIt<UtilRepository>().getTimeFormat(), QStringLiteral("HH:mm"));
        if (dialog != "SettingStreamFormatWidget")
            QVERIFY(live.endsWith(".ts")); // the other dialogs leave the live format alone

        // Opened again, the stored value is the checked one.
        SettingChoiceController again;
        // A fresh controller takes its checked index from the store, not from the earlier
        // controllers.
        again.setDialog(dialog);
        QCOMPARE(again.checkedIndex(), choice);
    }

    void languageList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("height");
        // height is what dialogOptions(2) reports for the list. With twelve languages, "l10" sits
        // at index 10.
        QTest::addRow("position 10 of 12") << 12 << "l10" << 10 << 600;
        // Short lists: the frame grows past 60 per language + 100 so that every
        // row shows above the buttons.
        QTest::addRow("three languages") << 3 << "l1" << 1 << 296;
        // "xx" matches no code, so the check falls on the English entry, which the loop always
        // places at index 2.
        QTest::addRow("no entry with the code: English") << 3 << "xx" << 2 << 296;
        // With only two languages there is no "en" entry, so the check falls back to index 0.
        QTest::addRow("no entry and no English: the first") << 2 << "xx" << 0 << 246;
    }
    void languageList()
    {
        QFETCH(int, count);
        QFETCH(QString, inUse);
        QFETCH(int, checked);
        QFETCH(int, height);
        statetest::Env env;
        QVariantList languages;
        for (int i = 0; i < count; ++i) {
            // Index 2 gets code "en" and every other index gets "l<i>". So "l1" is index 1, and
            // English exists only when count is above 2.
            const QString code = i == 2 ? QStringLiteral("en") : QStringLiteral("l%1").arg(i);
            languages << QVariantMap{{"code", code},
                                     {"name", QStringLiteral("Language %1").arg(i)},
                                     {"words", QVariantMap{{"settings", QStringLiteral("Settings %1").arg(i)}}}};
        }
        // The language list and the code in use are both set before the dialog is built, because
        // setDialog reads them to pick the checked row.
        env.storage().saveCoreListData(languages);
        appValues().setSelectedLanguageCode(inUse);
        // The height comes from the stored list length alone, before any dialog exists.
        QCOMPARE(SettingScreenController::dialogOptions(2).value("height").toInt(), height);

        LocalizationBloc localization(env.storage());
        SettingChoiceController dialog;
        dialog.setLocalization(&localization);
        // The localization holder must be attached before setDialog so the language dialog can
        // apply the choice on OK.
        dialog.setDialog(QStringLiteral("SettingLanguageWidget"));
        QCOMPARE(dialog.options().size(), count);
        QCOMPARE(dialog.checkedIndex(), checked);

        // OK applies the checked language: its words are in use at once.
        dialog.choose(count - 1);
        // The spy is created before accept so an early wordsChanged is not missed. The wait covers
        // the case where the words arrive after accept returns.
        QSignalSpy words(&localization, &LocalizationBloc::wordsChanged);
        QVERIFY(dialog.accept());
        QVERIFY(words.wait(5000));
        // The "settings" word now comes from the chosen language's entry.
        QCOMPARE(UtilRepository::getText("settings", "Settings"), QStringLiteral("Settings %1").arg(count - 1));
    }

    void subtitleSize_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<double>("shown");
        QTest::addColumn<QString>("storedAfter");
        // First use starts from 20. Each press moves by 1 within 10 to 60, and the value is stored
        // with one decimal, so one minus stores "19.0".
        QTest::addRow("first use, minus") << "" << "-" << 19.0 << "19.0";
        QTest::addRow("plus at 60 does nothing") << "60.0" << "+" << 60.0 << "60.0";
        QTest::addRow("minus at 10 does nothing") << "10.0" << "--" << 10.0 << "10.0";
        // 58 goes to 59, then 60, and the third press is held at the top, so the result is 60.0.
        QTest::addRow("up to the top") << "58.0" << "+++" << 60.0 << "60.0";
        // A stored value that does not parse, or one outside 10 to 60, is ignored and counting
        // restarts from 20.
        QTest::addRow("corrupt starts from 20") << "big" << "+" << 21.0 << "21.0";
        QTest::addRow("out of bounds starts from 20") << "500" << "-" << 19.0 << "19.0";
        QTest::addRow("negative starts from 20") << "-4" << "+" << 21.0 << "21.0";
    }
    void subtitleSize()
    {
        QFETCH(QString, stored);
        QFETCH(QString, presses);
        QFETCH(double, shown);
        QFETCH(QString, storedAfter);
        statetest::Env env;
        // An empty stored column means the key is never written, which is how first use is
        // modelled.
        if (!stored.isEmpty())
            env.storage().saveCoreData(QString::fromLatin1(K::subtitleSize), stored);
        SettingSubtitleController size;
        // Each character of presses is one button press, taken in order.
        for (const QChar press : presses)
            press == QLatin1Char('+') ? size.increase() : size.decrease();
        QCOMPARE(size.size(), shown);
        QCOMPARE(core(K::subtitleSize), storedAfter);
        // The player's reader must agree with both the dialog and the stored text.
        QCOMPARE(getIt<UtilRepository>().getSubtitleSize(), shown); // what the player reads
    }

    // Colours are stored as the unsigned ARGB value and read back whole by
    // the player's reader, however opaque they are.
    void subtitleColours_data()
    {
        QTest::addColumn<uint>("argb");
        QTest::addColumn<bool>("background");
        // Alpha ranges from full to zero, so a colour must round-trip even when fully transparent.
        QTest::addRow("opaque yellow text") << 0xFFFFEB3Bu << false;
        QTest::addRow("half-transparent red text") << 0x80FF0000u << false;
        QTest::addRow("default-like background") << 0x61000000u << true;
        QTest::addRow("clear background") << 0x00000000u << true;
        QTest::addRow("opaque white background") << 0xFFFFFFFFu << true;
    }
    void subtitleColours()
    {
        QFETCH(uint, argb);
        QFETCH(bool, background);
        statetest::Env env;
        AppSettings settings(getIt<UtilRepository>());
        // fromRgba keeps the alpha byte, so the whole 32-bit value reaches the setter.
        const QColor colour = QColor::fromRgba(argb);
        if (background)
            settings.setSubtitleBackgroundColor(colour);
        else
            settings.setSubtitleColor(colour);
        const QString text = core(background ? K::subtitleBackgroundColor : K::subtitleColor);
        // The text is the decimal form of the unsigned value. For example, 0x80FF0000 is stored as
        // "2164195328".
        QCOMPARE(text, QString::number(argb));
        QCOMPARE(getIt<UtilRepository>().getSubtitleColor(background).rgba(), QRgb(argb));
        QCOMPARE((background ? settings.subtitleBackgroundColor() : settings.subtitleColor()).rgba(), QRgb(argb));
    }

    // Each message in the order the fields are checked; only a full, matching
    // change stores the new PIN.
    void pinChange_data()
    {
        // Each row starts with the default lock code in effect. The final check, that the default
        // still opens, relies on this.
        const QString pin = UtilRepository::defaultLockCode();
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("invalid"); // fields framed red: c(urrent) n(ew) f (confirmation)
        QTest::addColumn<bool>("stored");
        // The current field is checked first, so with every field empty only it is framed and only
        // its message shows.
        QTest::addRow("current empty") << "" << "" << "" << "Please enter your current password" << "c" << false;
        QTest::addRow("current wrong") << "0000x" << "12" << "12" << "Current password does not match" << "c" << false;
        // Once the current PIN matches, an empty new field is reported before the confirmation is
        // looked at.
        QTest::addRow("new empty") << pin << "" << "1" << "Please enter a new password" << "n" << false;
        // A mismatch frames both the new field and the confirmation field.
        QTest::addRow("confirmation differs") << pin << "12" << "13" << "Password does not match" << "nf" << false;
        QTest::addRow("confirmation empty") << pin << "12" << "" << "\"PIN code is required" << "f" << false;
        // Two characters, or letters mixed with digits, are accepted. There is no minimum length
        // and no digits-only rule.
        QTest::addRow("two characters") << pin << "12" << "12" << "Your parent account password changed successfully" << "" << true;
        QTest::addRow("letters") << pin << "ab9" << "ab9" << "Your parent account password changed successfully" << "" << true;
    }
    void pinChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, invalid);
        QFETCH(bool, stored);
        statetest::Env env;
        auto &util = getIt<UtilRepository>();
        SettingLockController lock;
        // Every submit raises exactly one toast. It carries the message and a duration of 500 on
        // success or 400 on failure.
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QCOMPARE(lock.submit(current, fresh, confirm), stored);
        QCOMPARE(lock.message(), message);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), message);
        QCOMPARE(toasts.first().at(1).toDouble(), stored ? 500.0 : 400.0);
        // Each letter in invalid maps to one field's valid flag being false.
        QCOMPARE(lock.currentValid(), !invalid.contains('c'));
        QCOMPARE(lock.newValid(), !invalid.contains('n'));
        QCOMPARE(lock.confirmValid(), !invalid.contains('f'));
        // After a change only the new PIN opens; otherwise the old one still does.
        QCOMPARE(util.checkLockCode(fresh), stored);
        QCOMPARE(util.checkLockCode(UtilRepository::defaultLockCode()), !stored);
    }

    // The hidden list is one for the three sections: rows and the bulk button
    // change only this section's ids and keep the other sections' ones.
    void hiddenCategories_data()
    {
        // stored and storedAfter are the one comma list under lockedChannels. L ids are channel
        // categories and M ids are movie ones. The dialog works on the movie section only.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("actions"); // t<n>: tap row n; b: bulk button
        QTest::addColumn<bool>("unselectFirst");
        QTest::addColumn<bool>("unselectAfter");
        QTest::addColumn<QString>("storedAfter");
        QTest::addRow("nothing hidden: no phantom entry") << "" << "" << false << false << "";
        // Tapping row 0 adds M1 after the existing L1. With M2 still unchosen, the bulk button
        // stays in select mode.
        QTest::addRow("tap keeps the live one") << "L1" << "t0" << false << false << "L1,M1";
        // Once every movie row is chosen, the bulk button switches to unselect.
        QTest::addRow("tap both: unselect") << "L1" << "t0 t1" << false << true << "L1,M1,M2";
        // Tapping row 1 removes M2, and the remaining ids keep their stored order.
        QTest::addRow("untap one") << "M2,L1,M1" << "t1" << true << false << "L1,M1";
        QTest::addRow("select all keeps the live one") << "L1" << "b" << false << true << "L1,M1,M2";
        QTest::addRow("unselect all keeps the live one") << "L1,M1,M2" << "b" << true << false << "L1";
        // Bulk select appends only the missing M1 and leaves M2 and L2 where they were.
        QTest::addRow("select all, one chosen already") << "M2,L2" << "b" << false << true << "M2,L2,M1";
        QTest::addRow("select then unselect all") << "L1,L2" << "b b" << false << false << "L1,L2";
        // Empty pieces between commas are dropped before the tap appends M2.
        QTest::addRow("stray commas are dropped") << ",M1,,L2," << "t1" << false << true << "M1,L2,M2";
    }
    void hiddenCategories()
    {
        QFETCH(QString, stored);
        QFETCH(QString, actions);
        QFETCH(bool, unselectFirst);
        QFETCH(bool, unselectAfter);
        QFETCH(QString, storedAfter);
        statetest::Env env;
        // The p1 store is opened before setData, because the hidden list and getLockedCategories
        // live in it.
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("p1")));
        setData(K::lockedChannels, stored);
        auto *bloc = new FixtureBloc(env.context.get());
        // Only the movie and channel catalogues are given. The movie dialog must ignore the L
        // categories even though their ids share the stored list.
        bloc->show({.movieCategories = categories("M"), .channelCategories = categories("L")});

        LockCategoryController dialog;
        dialog.setBloc(bloc);
        dialog.setSection(QStringLiteral("movie"));
        // Four movie categories minus "all" and "favorites" leaves two rows, M1 and M2.
        QCOMPARE(dialog.rows().size(), 2); // the virtual categories are left out
        QVERIFY(!dialog.chosen().contains(QString()));
        QCOMPARE(dialog.unselectMode(), unselectFirst);
        // "b" presses the bulk button. "t<n>" taps the id of row n as it stands at that moment.
        for (const QString &action : actions.split(' ', Qt::SkipEmptyParts)) {
            if (action == "b")
                dialog.bulk();
            else
                dialog.tap(dialog.rows().at(action.mid(1).toInt()).toMap().value("id").toString());
        }
        QCOMPARE(dialog.unselectMode(), unselectAfter);
        QVERIFY(dialog.accept());
        QCOMPARE(data(K::lockedChannels), storedAfter);
        // The raw text and the parsed movie list must describe the same ids.
        QCOMPARE(env.storage().getLockedCategories(ContentsType::movie),
                 StorageRepository::splitList(storedAfter));
    }

    // With no playlist open there is nothing to list or store, and nothing fails.
    void hiddenCategoriesWithoutPlaylist()
    {
        // No playlist store is opened here. The dialog uses the environment's own content holder.
        statetest::Env env;
        QVERIFY(!env.storage().hasDataStorage());
        LockCategoryController dialog;
        dialog.setBloc(&env.content());
        dialog.setSection(QStringLiteral("channel"));
        QVERIFY(dialog.rows().isEmpty());
        QVERIFY(dialog.chosen().isEmpty());
        QVERIFY(!dialog.unselectMode());
        // With no rows, bulk must do nothing and raise no error. accept then reports false and
        // stores nothing.
        dialog.bulk();
        QVERIFY(!dialog.accept());
        QCOMPARE(data(K::lockedChannels), QString());
    }

    // Clearing series also drops their episodes' resume positions.
    void clearHistory_data()
    {
        // Series 10, 20 and 30 are watched and 15 is not, so rows 0 to 2 are 10, 20 and 30. resume
        // entries read "<series>:<episode>-<progress>".
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("unselect");
        QTest::addColumn<QString>("watchedSeries");
        QTest::addColumn<QString>("resume");
        // With nothing chosen, accept returns false and every key keeps its value.
        QTest::addRow("nothing chosen") << "" << false << "10,20,30" << "10:5-0.50,20:7-0.25,30:1-0.10";
        QTest::addRow("select all") << "b" << true << "" << "";
        // Bulk chooses all three, then tapping row 2 drops 30. So 10 and 20 are cleared along with
        // their resume entries.
        QTest::addRow("two of three") << "b t2" << false << "30" << "30:1-0.10";
        QTest::addRow("one tapped") << "t1" << false << "10,30" << "10:5-0.50,30:1-0.10";
    }
    void clearHistory()
    {
        QFETCH(QString, actions);
        QFETCH(bool, unselect);
        QFETCH(QString, watchedSeries);
        QFETCH(QString, resume);
        statetest::Env env;
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("p1")));
        setData(K::watchedSeries, "10,20,30");
        setData(K::watchedEpisods, "10-5,20-7,30-1");
        // Resume positions exist for each watched series, so a clear can be seen removing exactly
        // the cleared series' entries.
        setData(K::continueWatchEpisods, "10:5-0.50,20:7-0.25,30:1-0.10");
        auto *bloc = new FixtureBloc(env.context.get());
        bloc->show({.series = ContentList{series("10", true), series("15", false), series("20", true),
                                          series("30", true)}});

        SettingClearController dialog;
        dialog.setBloc(bloc);
        dialog.setSection(QStringLiteral("series"));
        // Series 15 is not watched, so it is left out.
        QCOMPARE(dialog.rows().size(), 3); // only the watched ones
        QVERIFY(!dialog.unselectMode());
        for (const QString &action : actions.split(' ', Qt::SkipEmptyParts)) {
            if (action == "b")
                dialog.bulk();
            else
                dialog.tap(dialog.rows().at(action.mid(1).toInt()).toMap().value("id").toString());
        }
        QCOMPARE(dialog.unselectMode(), unselect);
        // accept reports true exactly when at least one row was chosen.
        QCOMPARE(dialog.accept(), !dialog.chosen().isEmpty());
        // QTRY_COMPARE polls, so the history may be written after accept returns. The other keys
        // are read only once this one matches.
        QTRY_COMPARE(data(K::watchedSeries), watchedSeries);
        QCOMPARE(data(K::continueWatchEpisods), resume);
        // The shown series' watched flags follow the stored list. Series 15 stays unwatched
        // because it was never in it.
        for (const auto &s : bloc->state().series)
            QCOMPARE(s->watched, watchedSeries.split(',').contains(s->id));
    }
};

// QTEST_MAIN creates the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSettingDialogs)
#include "tst_setting_dialogs.moc"
