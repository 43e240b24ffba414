// The player's track list as views see it: replacing it with an equal list
// tells nobody, and a new selection touches only the rows that lose and gain
// the mark.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "player/track_list_model.h"

namespace {

using Tracks = QList<PlayerTrack>;

// The arguments run id, language, title, but PlayerTrack is filled id, title, language, so
// track("1", "eng", "Full") gives id "1", title "Full" and language "eng".
PlayerTrack track(const QString &id, const QString &language = {}, const QString &title = {})
{
    return PlayerTrack{id, title, language};
}

Tracks subtitles()
{
    // Rows 0 and 1 carry only their ids; row 2 is id "1", the track that every case of
    // replacesOnlyAChangedList selects.
    return {track("auto"), track("no"), track("1", "eng", "Full"), track("2", "fre")};
}

// The selected role of every row, as "0010".
QString marks(const TrackListModel &model)
{
    QString shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown += model.index(row).data(TrackListModel::SelectedRole).toBool() ? '1' : '0';
    return shown;
}

} // namespace

class TestTrackListModel : public QObject {
    Q_OBJECT
private slots:
    void replacesOnlyAChangedList_data()
    {
        QTest::addColumn<Tracks>("before");
        QTest::addColumn<Tracks>("after");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("countChanges");
        // Equal lists: setTracks reports no change and emits nothing at all.
        QTest::addRow("same list") << subtitles() << subtitles() << 0 << 0;
        QTest::addRow("both empty") << Tracks{} << Tracks{} << 0 << 0;
        // Only row 2's title differs, so the list resets, but the count stays at four and
        // countChanged stays silent.
        QTest::addRow("a title changed")
            << subtitles() << Tracks{track("auto"), track("no"), track("1", "eng"), track("2", "fre")}
            << 1 << 0;
        QTest::addRow("tracks arrive") << Tracks{track("auto"), track("no")} << subtitles() << 1 << 1;
        QTest::addRow("media closed") << subtitles() << Tracks{} << 1 << 1;
    }
    void replacesOnlyAChangedList()
    {
        QFETCH(Tracks, before);
        QFETCH(Tracks, after);
        QFETCH(int, resets);
        QFETCH(int, countChanges);
        TrackListModel model;
        QAbstractItemModelTester tester(&model);
        // The selection is set before any list exists, so the model has to match it by id after
        // each replacement.
        model.setSelectedId(QStringLiteral("1"));
        model.setTracks(before);
        // The spies start after the first setTracks, so they see only the second one.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&model, &TrackListModel::countChanged);
        QCOMPARE(model.setTracks(after), resets > 0);
        QCOMPARE(reset.count(), resets);
        QCOMPARE(counted.count(), countChanges);
        // A replacement announces itself by a reset alone, never by dataChanged.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.tracks(), after);
        QCOMPARE(model.count(), after.size());
        // The selection is kept by id across lists.
        QCOMPARE(marks(model), after.isEmpty() ? QString() : QStringLiteral("0010"));
    }

    void selectionTouchesTwoRows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("shown");
        // A row loses the mark first and another gains it second: "auto" is row 0 and "2" is row
        // 3, giving {0, 3}.
        QTest::addRow("pseudo to real") << "auto" << "2" << QList<int>{0, 3} << "0001";
        QTest::addRow("real to off") << "1" << "no" << QList<int>{2, 1} << "0100";
        QTest::addRow("unchanged") << "1" << "1" << QList<int>{} << "0010";
        // An unlisted old id has no row to clear, so only row 2 is touched.
        QTest::addRow("from an unlisted id") << "7" << "1" << QList<int>{2} << "0010";
        // An unlisted new id leaves no row marked, yet selectedId() still reports "7".
        QTest::addRow("to an unlisted id") << "1" << "7" << QList<int>{2} << "0000";
    }
    void selectionTouchesTwoRows()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, rows);
        QFETCH(QString, shown);
        TrackListModel model;
        QAbstractItemModelTester tester(&model);
        model.setTracks(subtitles());
        model.setSelectedId(from);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.setSelectedId(to), from != to);
        QList<int> touched;
        // Each dataChanged must span a single row and name SelectedRole alone.
        for (const QList<QVariant> &args : changed) {
            const auto first = args.at(0).value<QModelIndex>();
            QCOMPARE(args.at(1).value<QModelIndex>(), first);
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{TrackListModel::SelectedRole});
            touched << first.row();
        }
        QCOMPARE(touched, rows);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(marks(model), shown);
        QCOMPARE(model.selectedId(), to);
        const Tracks &all = model.tracks();
        const auto listed = std::find_if(all.cbegin(), all.cend(),
                                         [&](const PlayerTrack &t) { return t.id == to; });
        // An unlisted id yields a track that holds just that id.
        QVERIFY(model.selectedTrack() == (listed != all.cend() ? *listed : track(to)));
    }

    // What a delegate reads by role name.
    void rowsByRoleName()
    {
        TrackListModel model;
        model.setTracks(subtitles());
        // "selected" is false because no id was ever set on this model.
        const QVariantMap expected{{"trackId", "1"}, {"title", "Full"}, {"language", "eng"},
                                   {"selected", false}};
        QCOMPARE(model.get(2), expected);
        QCOMPARE(model.property("count").toInt(), 4);
        // Row 4 is past the end: the answer is an empty map, not an error.
        QVERIFY(model.get(4).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTrackListModel)
#include "tst_track_list_model.moc"
