// The player's rules that need no engine: track offers, dialog sizes, time
// texts, subtitle style settings, resume/save/skip arithmetic, live badges.
#include <QTest>

#include "player/player_controls.h"
#include "player_test_env.h"
#include "views/contents/player_screen_controller.h"

namespace {

// Builds a track with only an id and a language. The middle field, which trackLabels fills with a
// title, is left empty.
PlayerTrack track(const QString &id, const QString &lang = {}) { return PlayerTrack{id, {}, lang}; }

// Reduces tracks to their ids in their original order, so the comparison checks both which tracks
// are offered and in what order.
QStringList ids(const QList<PlayerTrack> &tracks)
{
    QStringList out;
    for (const auto &t : tracks)
        out << t.id;
    return out;
}

} // namespace

// These declarations let PlayerTrack and lists of it be used as QTest data columns and read back
// with QFETCH.
Q_DECLARE_METATYPE(QList<PlayerTrack>)
Q_DECLARE_METATYPE(PlayerTrack)

class TestPlayerRules : public QObject {
    Q_OBJECT
private slots:
    // "auto" and "no" are the pseudo tracks; trackLabels shows them as Auto and Off. They are
    // always offered first, in the order given.
    void offeredTracks_data()
    {
        QTest::addColumn<QList<PlayerTrack>>("tracks");
        QTest::addColumn<QStringList>("offered");
        const auto a = track("auto"), n = track("no");
        QTest::addRow("two tracks of one language are both offered")
            << QList<PlayerTrack>{a, n, track("3", "eng"), track("4", "eng"), track("5", "fre")}
            << QStringList{"auto", "no", "3", "4", "5"};
        QTest::addRow("a track without language is offered")
            << QList<PlayerTrack>{a, n, track("1"), track("2", "ger")} << QStringList{"auto", "no", "1", "2"};
        // Duplicates are dropped by id, with the first occurrence kept. The pseudo tracks listed
        // twice and track 1 listed twice each appear once.
        QTest::addRow("tracks listed twice are offered once")
            << QList<PlayerTrack>{a, n, a, n, track("1", "eng"), track("1", "eng")}
            << QStringList{"auto", "no", "1"};
    }
    void offeredTracks()
    {
        QFETCH(QList<PlayerTrack>, tracks);
        QFETCH(QStringList, offered);
        QCOMPARE(ids(PlayerRepository::offeredTracks(tracks)), offered);
    }

    // Rows read as a user would name the track: the language in words, the
    // title where it says more, the file's marks; a code only when that is
    // all there is.
    void trackLabels_data()
    {
        QTest::addColumn<PlayerTrack>("track");
        QTest::addColumn<QString>("label");
        // The id is fixed at "3", which is why the row with nothing known reads "Track 3".
        auto with = [](QString lang, QString title, bool forced = false, bool def = false, bool hi = false) {
            PlayerTrack t{QStringLiteral("3"), title, lang};
            t.forced = forced;
            t.isDefault = def;
            t.hearingImpaired = hi;
            return t;
        };
        QTest::addRow("pseudo off") << track("no") << "Off";
        QTest::addRow("pseudo auto") << track("auto") << "Auto";
        QTest::addRow("three-letter code") << with("eng", {}) << "English";
        QTest::addRow("both forms of French") << with("fra", {}) << "French";
        // A title that only names the language is absorbed into the language name, and the default
        // mark is added in brackets.
        QTest::addRow("title naming the language") << with("eng", "English", false, true) << "English (Default)";
        QTest::addRow("title in the language's own tongue") << with("fre", "Fran\u00e7ais") << "French";
        QTest::addRow("title saying more") << with("eng", "English SDH", false, false, true)
                                           << "English SDH (Hearing impaired)";
        // A title that adds something is joined to the language name with an en dash.
        QTest::addRow("title beside the language") << with("ger", "Commentary") << "German \u2013 Commentary";
        QTest::addRow("forced") << with("spa", {}, true) << "Spanish (Forced)";
        // An unknown code is shown upper-cased, since no language name can be found for it.
        QTest::addRow("unknown code") << with("qqx", {}) << "QQX";
        QTest::addRow("nothing known") << with({}, {}) << "Track 3";
        // "und" counts as having no language, so only the title is shown.
        QTest::addRow("title only") << with("und", "Director") << "Director";
    }
    void trackLabels()
    {
        QFETCH(PlayerTrack, track);
        QFETCH(QString, label);
        QCOMPARE(PlayerControls::trackLabel(track), label);
    }

    // The episode index is zero-based, and the season is padded to two digits: season "1" with
    // index 2 gives S01E03. A title that already carries a tag is returned unchanged.
    void episodTags_data()
    {
        QTest::addColumn<QString>("season");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tag");
        QTest::addRow("padded") << "1" << 2 << "Pilot" << "S01E03 Pilot";
        QTest::addRow("two digits") << "12" << 9 << "Finale" << "S12E10 Finale";
        QTest::addRow("title already tagged") << "1" << 0 << "Show S01E01" << "Show S01E01";
    }
    void episodTags()
    {
        QFETCH(QString, season);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, tag);
        QCOMPARE(PlayerScreenController::episodTag(season, index, title), tag);
    }

    // Hours are shown only when there is at least one, and the leading unit is not padded. For
    // example, 3735 s is 1 h 2 min 15 s, which gives "1:02:15".
    void resumeClock_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("over an hour") << qint64(3735) << "1:02:15";
        QTest::addRow("under an hour") << qint64(135) << "2:15";
        QTest::addRow("start") << qint64(0) << "0:00";
    }
    void resumeClock()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlayerScreenController::clockDuration(seconds), text);
    }

    // Pseudo tracks alone, and an empty list, both give an empty offer, so there is nothing to
    // choose from.
    void choiceOfPseudoTracksOnlyIsEmpty()
    {
        PlayerSnapshot s;
        s.subtitleTracks = {track("auto"), track("no")};
        QVERIFY(PlayerRepository::subtitleChoice(s).offered.isEmpty());
        s.subtitleTracks.clear();
        QVERIFY(PlayerRepository::subtitleChoice(s).offered.isEmpty());
    }

    // The height grows with the row count up to a cap of 600. Eight rows already reach the cap,
    // and twelve rows stay there.
    void dialogHeight_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::addRow("4 rows") << 4 << 400;
        QTest::addRow("8 rows reach the cap") << 8 << 600;
        QTest::addRow("12 rows stay at 600") << 12 << 600;
    }
    void dialogHeight()
    {
        QFETCH(int, count);
        QFETCH(int, height);
        QCOMPARE(PlayerRepository::trackDialogHeight(count), height);
    }

    // Units are padded to two digits and joined by " : ", and hours appear only from 3600 s up.
    // 360000 s is 100 h, so the hours field widens to three digits.
    void timeStr_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("0") << qint64(0) << "00 : 00";
        QTest::addRow("65") << qint64(65) << "01 : 05";
        QTest::addRow("3725") << qint64(3725) << "01 : 02 : 05";
        QTest::addRow("360000") << qint64(360000) << "100 : 00 : 00";
    }
    void timeStr()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(UtilRepository::getTimeStrFromSeconds(seconds), text);
    }

    // The setting is read from storage under time-format. An empty value behaves like 12-hour, so
    // 21:05 becomes "09:05 PM".
    void clockFormat_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("text");
        QTest::addRow("24-hour has no marker") << "24-hour" << "21:05";
        QTest::addRow("absent") << "" << "09:05 PM";
        QTest::addRow("12-hour") << "12-hour" << "09:05 PM";
    }
    void clockFormat()
    {
        QFETCH(QString, setting);
        QFETCH(QString, text);
        // The services are built inside the row, so each row saves its setting into services of
        // its own.
        playertest::Services services;
        getIt<StorageRepository>().saveCoreData(QStringLiteral("time-format"), setting);
        const QString pattern = getIt<UtilRepository>().getTimeFormat();
        // A fixed moment is used so the expected text does not depend on the current time.
        QCOMPARE(PlayerControls::formatClock(QDateTime(QDate(2024, 3, 9), QTime(21, 5)), pattern), text);
    }

    void subtitleSettings_data()
    {
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("behind");
        // Empty settings give the defaults: subtitles shown, 20 px, opaque white text, and a
        // translucent black background.
        QTest::addRow("defaults") << "" << "" << "" << "" << true << 20.0
                                  << QColor::fromRgba(0xFFFFFFFF) << QColor::fromRgba(0x61000000);
        // "4294901760" is 0xFFFF0000, the ARGB value of opaque red written in decimal. "0" hides
        // the subtitles, and "21.0" is used as the size.
        QTest::addRow("hidden, red, 21") << "0" << "21.0" << "4294901760" << "" << false << 21.0
                                         << QColor::fromRgba(0xFFFF0000) << QColor::fromRgba(0x61000000);
        // A size, colour or background that cannot be parsed falls back to its default value,
        // while "1" still counts as enabled.
        QTest::addRow("unparsable values fall back") << "1" << "big" << "red" << "-3" << true << 20.0
                                                     << QColor::fromRgba(0xFFFFFFFF) << QColor::fromRgba(0x61000000);
    }
    void subtitleSettings()
    {
        QFETCH(QString, enabled);
        QFETCH(QString, size);
        QFETCH(QString, color);
        QFETCH(QString, background);
        QFETCH(bool, shown);
        QFETCH(double, pixels);
        QFETCH(QColor, text);
        QFETCH(QColor, behind);
        playertest::Services services;
        auto &storage = getIt<StorageRepository>();
        storage.saveCoreData(QStringLiteral("subtitle-enabled"), enabled);
        storage.saveCoreData(QStringLiteral("subtitle-size"), size);
        storage.saveCoreData(QStringLiteral("subtitle-color"), color);
        storage.saveCoreData(QStringLiteral("subtitle-background-color"), background);
        const auto &util = getIt<UtilRepository>();
        QCOMPARE(util.getSubtitleEnabled(), shown);
        QCOMPARE(util.getSubtitleSize(), pixels);
        // false selects the text colour and true selects the background colour.
        QCOMPARE(util.getSubtitleColor(false), text);
        QCOMPARE(util.getSubtitleColor(true), behind);
    }

    void saveFraction_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("saved"); // -1: nothing saved
        // 162 / 5400 is 3 % and 5373 / 5400 is 99.5 %; neither is saved. 2700 / 5400 is saved as
        // 0.5. A duration of 0, as for a live stream, saves nothing.
        QTest::addRow("3 %") << qint64(162) << qint64(5400) << -1.0;
        QTest::addRow("50 %") << qint64(2700) << qint64(5400) << 0.5;
        QTest::addRow("99.5 %") << qint64(5373) << qint64(5400) << -1.0;
        QTest::addRow("no duration (live)") << qint64(20) << qint64(0) << -1.0;
    }
    void saveFraction()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(double, saved);
        const auto fraction = PlayerScreenController::saveFraction(position, duration);
        // An empty optional is mapped to -1, the column's marker for nothing saved.
        QCOMPARE(fraction.value_or(-1.0), saved);
    }

    // 5400 × 0.40 = 2160 s, where the earlier viewing stopped.
    void resumeTarget() { QCOMPARE(PlayerScreenController::resumeTarget(5400, 0.40), qint64(2160)); }

    // -1 as the target means no move. A chosen index takes precedence over the direction: choosing
    // 2 from the last of 10 gives 2.
    void skipIndex_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("target");
        QTest::addRow("next") << 2 << 5 << true << -1 << 3;
        QTest::addRow("next on the last stays") << 4 << 5 << true << -1 << -1;
        QTest::addRow("previous on the first stays") << 0 << 5 << false << -1 << -1;
        QTest::addRow("chosen episode 3 from the last") << 9 << 10 << true << 2 << 2;
        QTest::addRow("current not found") << -1 << 5 << true << -1 << -1;
    }
    void skipIndex()
    {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(bool, next);
        QFETCH(int, chosen);
        QFETCH(int, target);
        QCOMPARE(PlayerScreenController::skipIndex(current, count, next, chosen), target);
    }

    // A programme counts as live only when it has started, has not yet stopped, and started on the
    // same day. One that began the day before is not badged even though it is still running, and
    // one ending exactly now is not live.
    void liveBadge_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("stop");
        QTest::addColumn<bool>("live");
        const QDateTime now = QDateTime(QDate(2024, 3, 9), QTime(21, 5));
        QTest::addRow("running today") << now.addSecs(-600) << now.addSecs(600) << true;
        QTest::addRow("started yesterday, still running") << now.addDays(-1) << now.addSecs(600) << false;
        QTest::addRow("not started") << now.addSecs(60) << now.addSecs(600) << false;
        QTest::addRow("just ended") << now.addSecs(-600) << now << false;
    }
    void liveBadge()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, stop);
        QFETCH(bool, live);
        const QDateTime now = QDateTime(QDate(2024, 3, 9), QTime(21, 5));
        // Start and stop are passed as seconds since the epoch, while the current moment stays a
        // QDateTime.
        QCOMPARE(PlayerControls::isProgramLiveAt(start.toSecsSinceEpoch(), stop.toSecsSinceEpoch(), now), live);
    }

    void programTitles()
    {
        PlayerControls controls;
        // Text that decodes as base64 is returned as UTF-8, with the accent kept. Text that is not
        // base64 is returned as it is.
        QCOMPARE(controls.decodeTitle(QStringLiteral("TmV3cyDDoCAyMWg=")), QStringLiteral("News à 21h"));
        QCOMPARE(controls.decodeTitle(QStringLiteral("not base64!")), QStringLiteral("not base64!"));
    }
};

QTEST_MAIN(TestPlayerRules)
#include "tst_player_rules.moc"
