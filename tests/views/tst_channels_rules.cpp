// The live section's rules over a real content state, with guides from the
// real devserver panel: the first visit, the channel orders in every kind of
// category, the selection kept by id through a search and a lost favourite,
// Skip at both ends, the parental rule on every way to a channel, hidden
// categories and two guide answers arriving out of order.

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include "shared/utils/adult_lock.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "views/app/type_ahead.h"
#include "views/channels/channels_screen_controller.h"

namespace {

class FixtureBloc : public ContentBloc {
public:
    using ContentBloc::ContentBloc;
    void show(const CategoryList &categories, const ChannelList &channels)
    {
        publish(state().copyWith(ContentProcessStatus::LOADED,
                                 {.channelCategories = categories, .channels = channels}));
    }
};

ChannelPtr channel(const QString &id, const QString &categoryId, const QString &title,
                   bool watched = false, bool liked = false)
{
    auto c = std::make_shared<ChannelModel>();
    c->id = id;
    c->categoryId = categoryId;
    c->title = title;
    c->watched = watched;
    c->liked = liked;
    return c;
}

// Ids are the devserver's, so their guides come from its panel.
CategoryList categories()
{
    return {CategoryModel::create("recent", "Recently Viewed"), CategoryModel::create("all", "ALL"),
            CategoryModel::create("favorites", "Favorites"),   CategoryModel::create("1", "News"),
            CategoryModel::create("2", "Sports"),              CategoryModel::create("6", "XXX Adults")};
}

ChannelList channels()
{
    return {channel("1001", "1", "News 24 HD", true),
            channel("1002", "1", "World News", false, true),
            channel("1003", "1", "Business Today"),
            channel("1004", "2", "Sport 1 HD", true, true),
            channel("1005", "2", "alpha Sport", false, true),
            channel("1018", "6", "Adult Night"),
            channel("1019", "6", "Late Show"),
            channel("1011", "1", "Porn Hour"),
            channel("1012", "99", "Cartoon Time")};
}

// Holds a guide answer back until the test opens it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

} // namespace

class TestChannelsRules : public QObject {
    Q_OBJECT
    testsupport::DevServer m_server;

    struct Screen {
        statetest::Env env;
        FixtureBloc *bloc = nullptr;
        ChannelsScreenController ctl;

        explicit Screen(const testsupport::DevServer &server, const QStringList &hidden = {},
                        const QString &rememberedCategory = QString())
        {
            server.openDemoAccount();
            QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("live-rules")));
            env.storage().saveStringData(QString::fromLatin1(StorageKeys::lockedChannels),
                                         hidden.join(QLatin1Char(',')));
            bloc = new FixtureBloc(env.context.get());
            bloc->setSettleDelayMs(1);
            if (!rememberedCategory.isEmpty()) {
                bloc->selectChannel(true, 5, rememberedCategory);
                settle();
            }
            bloc->show(categories(), channels());
            ctl.setBloc(bloc);
            settle();
        }
        ~Screen() { delete bloc; }
        void settle() { QTRY_COMPARE(bloc->pendingHandlers(), 0); }
        int categoryRow(const QString &id) { return ctl.categories()->rowOf(id); }
        int row(const QString &id) { return ctl.channels()->rowOf(id); }
        QStringList shown()
        {
            QStringList ids;
            for (int i = 0; i < ctl.channels()->rowCount(); ++i)
                ids << ctl.channels()->at(i)->id;
            return ids;
        }
        void choose(const QString &categoryId)
        {
            ctl.chooseCategory(categoryRow(categoryId));
            settle();
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The PIN rules for playing are tried on adult channels in ALL, as
        // they show once the PIN was given.
        AdultLock::instance().unlock();
    }

    // ALL is selected, its first channel is the preview's, the content state
    // knows it by id and position, and the guide holds the current programme
    // and at most three next ones, also kept on the channel's record.
    void firstVisit()
    {
        Screen s(m_server);
        QCOMPARE(s.ctl.status(), ChannelsScreenController::Status::Ready);
        QCOMPARE(s.ctl.categoryIndex(), s.categoryRow("all"));
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1001"));
        QCOMPARE(s.ctl.channelIndex(), 0);
        QCOMPARE(s.bloc->state().selectedChannelId, QStringLiteral("1001"));
        QCOMPARE(s.bloc->state().selectedChannelIndex, 0);
        QTRY_VERIFY(s.ctl.guideLoaded());
        const int rows = s.ctl.guide()->rowCount();
        QVERIFY(rows >= 1 && rows <= 4);
        const ChannelPtr first = s.ctl.channels()->at(0);
        QVERIFY(first->programs);
        QCOMPARE(*first->programs, s.ctl.guide()->items());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(first->programs->first()->startTimestamp.toLongLong() <= now);
        QVERIFY(first->programs->first()->stopTimestamp.toLongLong() > now);
        // Its row names the programme on now; a channel whose guide was never
        // asked for names none.
        const auto nowPlaying = [&](int row) {
            return s.ctl.channels()->data(s.ctl.channels()->index(row), SectionChannelModel::NowPlayingRole).toString();
        };
        QCOMPARE(nowPlaying(0), first->programs->first()->title);
        QVERIFY(!nowPlaying(0).isEmpty());
        QCOMPARE(nowPlaying(1), QString());
    }

    void orders_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("ids");
        const QStringList all{"1001", "1002", "1003", "1004", "1005", "1018", "1019", "1011", "1012"};
        QTest::addRow("default, all") << "default" << "all" << all;
        QTest::addRow("unknown word is default") << "sideways" << "all" << all;
        QTest::addRow("a-z, all, case folded") << "a-z" << "all"
            << QStringList{"1018", "1005", "1003", "1012", "1019", "1001", "1011", "1004", "1002"};
        QTest::addRow("z-a, news") << "z-a" << "1"
            << QStringList{"1002", "1011", "1001", "1003"};
        QTest::addRow("z-a, recently viewed") << "z-a" << "recent" << QStringList{"1004", "1001"};
        QTest::addRow("a-z, recently viewed") << "a-z" << "recent" << QStringList{"1001", "1004"};
        QTest::addRow("z-a, favorites") << "z-a" << "favorites" << QStringList{"1002", "1004", "1005"};
        QTest::addRow("default, favorites") << "default" << "favorites" << QStringList{"1002", "1004", "1005"};
    }
    void orders()
    {
        QFETCH(QString, sort);
        QFETCH(QString, category);
        QFETCH(QStringList, ids);
        Screen s(m_server);
        s.ctl.setSortType(sort);
        s.choose(category);
        QCOMPARE(s.shown(), ids);
    }

    // The channel sort setting orders the categories as well, by name after
    // the virtual ones; the default keeps the list's own order.
    void categoryOrders_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("default") << "default" << QStringList{"recent", "all", "favorites", "1", "2", "6"};
        QTest::addRow("a-z") << "a-z" << QStringList{"recent", "all", "favorites", "1", "2", "6"};
        QTest::addRow("z-a") << "z-a" << QStringList{"recent", "all", "favorites", "6", "2", "1"};
    }
    void categoryOrders()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, ids);
        Screen s(m_server);
        s.ctl.setSortType(sort);
        s.settle();
        QStringList shown;
        for (int i = 0; i < s.ctl.categories()->rowCount(); ++i)
            shown << s.ctl.categories()->at(i)->id;
        QCOMPARE(shown, ids);
    }

    // Letters typed on the channel list jump to the first title starting with
    // them; keys within a second make one prefix, a longer pause starts anew;
    // the same letter again moves on to the next title with it.
    // Steps: "KEY@MS" (a key at a time in milliseconds); rows as shown in ALL
    // (News 24 HD, World News, Business Today, Sport 1 HD, alpha Sport,
    // Adult Night, Late Show, Porn Hour, Cartoon Time).
    void typeAhead_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("rows");
        QTest::addRow("one letter") << QStringList{"w@0"} << QList<int>{1};
        QTest::addRow("case and prefix") << QStringList{"S@0", "p@100"} << QList<int>{3, 3};
        QTest::addRow("prefix narrows") << QStringList{"a@0", "l@100", "p@200"} << QList<int>{4, 4, 4};
        QTest::addRow("pause starts anew") << QStringList{"n@0", "l@2000"} << QList<int>{0, 6};
        QTest::addRow("same letter cycles") << QStringList{"a@0", "a@100", "a@200"} << QList<int>{4, 5, 4};
        QTest::addRow("no match stays") << QStringList{"q@0"} << QList<int>{-1};
        QTest::addRow("not a letter") << QStringList{" @0", "-@100"} << QList<int>{-1, -1};
    }
    void typeAhead()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, rows);
        Screen s(m_server);
        TypeAhead typeAhead;
        qint64 now = 0;
        typeAhead.setClock([&now] { return now; });
        int current = 0;
        QList<int> got;
        for (const QString &key : keys) {
            now = key.section(QLatin1Char('@'), 1).toLongLong() + 10000;
            const int row = typeAhead.jump(s.ctl.channels(), key.left(1), current);
            got << row;
            if (row >= 0)
                current = row;
        }
        QCOMPARE(got, rows);
    }

    // The preview's channel is kept by id: a search that hides it, a choice
    // in the narrowed list and an un-favourite that moves the rows never make
    // a position point at another channel.
    void selectionByIdSurvivesSearchAndUnfavourite()
    {
        Screen s(m_server);
        s.ctl.chooseChannel(s.row("1003"));
        s.settle();
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1003"));

        s.bloc->searchTitle(true, QStringLiteral("NEWS"));
        QTRY_COMPARE(s.shown(), (QStringList{"1001", "1002"}));
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1003")); // still playing, not listed
        QCOMPARE(s.ctl.channelIndex(), -1);
        // Row 1 of the narrowed list is World News, whatever row 1 was before.
        s.ctl.chooseChannel(1);
        s.settle();
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1002"));
        QCOMPARE(s.bloc->state().selectedChannelId, QStringLiteral("1002"));
        QVERIFY(!s.ctl.fullView());
        s.bloc->clearSearch(true);
        s.settle();

        s.choose(QStringLiteral("favorites"));
        s.ctl.chooseChannel(s.row("1005"));
        s.settle();
        QCOMPARE(s.ctl.channelIndex(), 2);
        // Un-favouriting the first row moves alpha Sport up one.
        s.bloc->liked(ContentsType::channel, QStringLiteral("1002"), false);
        QTRY_COMPARE(s.shown(), (QStringList{"1004", "1005"}));
        QCOMPARE(s.ctl.channelIndex(), 1);
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1005"));
        // Choosing its row again is the same channel: the full view opens.
        s.ctl.chooseChannel(1);
        QVERIFY(s.ctl.fullView());
        s.ctl.setFullView(false);
        s.ctl.skip(false);
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1004"));
    }

    void skip_data()
    {
        QTest::addColumn<QString>("from");   // "" = the first selection
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("to");
        QTest::addRow("previous at the first selection does nothing") << "" << false << "1001";
        QTest::addRow("next from the first selection moves on") << "" << true << "1002";
        QTest::addRow("next at the last does nothing") << "1012" << true << "1012";
        QTest::addRow("previous from the middle") << "1003" << false << "1002";
        QTest::addRow("next onto an adult title asks first") << "1019" << true << "1019";
    }
    void skip()
    {
        QFETCH(QString, from);
        QFETCH(bool, next);
        QFETCH(QString, to);
        Screen s(m_server);
        if (!from.isEmpty()) {
            s.ctl.unlockChannel(from, false);
            s.settle();
        }
        QSignalSpy pin(&s.ctl, &ChannelsScreenController::channelPinRequested);
        s.ctl.skip(next);
        s.settle();
        QCOMPARE(s.ctl.channelId(), to);
        QCOMPARE(s.bloc->state().selectedChannelId, to);
        QCOMPARE(s.bloc->state().selectedChannelIndex, s.row(to));
        QCOMPARE(pin.size(), from == QLatin1String("1019") ? 1 : 0);
        if (!pin.isEmpty()) { // the right PIN: the skip goes on and counts as a view
            QCOMPARE(pin.first().at(1).toBool(), true);
            s.ctl.unlockChannel(pin.first().at(0).toString(), true);
            s.settle();
            QCOMPARE(s.ctl.channelId(), QStringLiteral("1011"));
            QTRY_VERIFY(s.ctl.channels()->find(QStringLiteral("1011"))->watched);
        }
    }

    void pin_data()
    {
        QTest::addColumn<QString>("category"); // chosen first ("6!" = with its PIN given)
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("asks");
        QTest::addRow("adult category reached through All") << "all" << "1018" << true;
        QTest::addRow("adult category, PIN given") << "6!" << "1018" << false;
        QTest::addRow("adult title in an ordinary category") << "1" << "1011" << true;
        QTest::addRow("ordinary channel") << "1" << "1002" << false;
        QTest::addRow("unknown category, ordinary title") << "all" << "1012" << false;
        QTest::addRow("favourite of nothing adult") << "favorites" << "1005" << false;
    }
    void pin()
    {
        QFETCH(QString, category);
        QFETCH(QString, channel);
        QFETCH(bool, asks);
        Screen s(m_server);
        QSignalSpy categoryPin(&s.ctl, &ChannelsScreenController::categoryPinRequested);
        if (category.endsWith(QLatin1Char('!'))) {
            category.chop(1);
            s.ctl.chooseCategory(s.categoryRow(category));
            QCOMPARE(categoryPin.size(), 1); // an adult category asks before it opens
            s.ctl.unlockCategory(s.categoryRow(category));
        } else {
            s.choose(category);
            QCOMPARE(categoryPin.size(), 0);
        }
        QSignalSpy pin(&s.ctl, &ChannelsScreenController::channelPinRequested);
        s.ctl.chooseChannel(s.row(channel));
        QCOMPARE(pin.size(), asks ? 1 : 0);
        QCOMPARE(s.ctl.channelId() == channel, !asks);
    }

    // An adult category remembered from an earlier visit lists its channels,
    // but nothing plays until one is chosen with the PIN.
    void rememberedAdultCategoryPlaysNothing()
    {
        Screen s(m_server, {}, QStringLiteral("6"));
        QCOMPARE(s.ctl.categoryIndex(), s.categoryRow("6"));
        QCOMPARE(s.shown(), (QStringList{"1018", "1019"}));
        QCOMPARE(s.ctl.channelId(), QString());
        QSignalSpy pin(&s.ctl, &ChannelsScreenController::channelPinRequested);
        s.ctl.skip(true);
        QCOMPARE(pin.size(), 1);
        QCOMPARE(s.ctl.channelId(), QString());
    }

    // Hidden categories are absent; hiding the selected one falls back to ALL.
    void hiddenCategories()
    {
        Screen s(m_server, {QStringLiteral("2")});
        QCOMPARE(s.categoryRow("2"), -1);
        QCOMPARE(s.ctl.categories()->rowCount(), 5);
        s.choose(QStringLiteral("1"));
        s.env.storage().saveStringData(QString::fromLatin1(StorageKeys::lockedChannels),
                                       QStringLiteral("2,1"));
        s.ctl.reloadHidden();
        QCOMPARE(s.categoryRow("1"), -1);
        QCOMPARE(s.ctl.categoryIndex(), s.categoryRow("all"));
    }

    // Channel A's answer comes after B was chosen: B's guide stays on screen
    // and A's answer is kept on A's record only.
    void lateGuideAnswer()
    {
        Screen s(m_server);
        QTRY_VERIFY(s.ctl.guideLoaded());
        Gate gate;
        s.ctl.setGuideFetcher([&gate](QString id) -> QCoro::Task<ProgramGuide> {
            if (id == QLatin1String("1002"))
                co_await qCoro(&gate, &Gate::opened);
            co_return co_await getIt<ContentRepository>().getPrograms(id);
        });
        s.ctl.chooseChannel(s.row("1002"));
        QVERIFY(!s.ctl.guideLoaded());
        s.ctl.chooseChannel(s.row("1004"));
        QTRY_VERIFY(s.ctl.guideLoaded());
        const ChannelPtr a = s.ctl.channels()->find(QStringLiteral("1002"));
        const ChannelPtr b = s.ctl.channels()->find(QStringLiteral("1004"));
        QCOMPARE(s.ctl.guide()->items(), *b->programs);
        QVERIFY(!a->programs);
        emit gate.opened();
        QTRY_VERIFY(a->programs.has_value());
        QCOMPARE(s.ctl.channelId(), QStringLiteral("1004"));
        QCOMPARE(s.ctl.guide()->items(), *b->programs);
        QVERIFY(*a->programs != *b->programs);
    }

    void guideRows_data()
    {
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("current"); // -1: none
        QTest::addColumn<int>("rows");
        QTest::addRow("middle of a long guide") << 10 << 3 << 4;
        QTest::addRow("near the end") << 10 << 8 << 2;
        QTest::addRow("no current programme") << 10 << -1 << 0;
        QTest::addRow("empty") << 0 << -1 << 0;
    }
    void guideRows()
    {
        QFETCH(int, programs);
        QFETCH(int, current);
        QFETCH(int, rows);
        ProgramGuide answer;
        answer.found = true;
        for (int i = 0; i < programs; ++i) {
            auto p = std::make_shared<ProgramModel>();
            p->id = QString::number(i);
            answer.programs << p;
        }
        if (current >= 0)
            answer.currentProgram = answer.programs.at(current);
        const ProgramList guide = ChannelsScreenController::guideRows(answer);
        QCOMPARE(guide.size(), rows);
        if (rows > 0)
            QCOMPARE(guide.first(), answer.currentProgram);
    }
};

QTEST_GUILESS_MAIN(TestChannelsRules)
#include "tst_channels_rules.moc"
