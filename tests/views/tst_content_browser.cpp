// The movies and series browser's rules over a real content state: the
// keyboard table (with empty lists), the default category, the header, the
// parental questions (including the ways around them that must not exist),
// switching sections and marks arriving from the state holder.

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "shared/utils/adult_lock.h"
#include "state/state_env.h"
#include "views/contents/content_screen_controller.h"

namespace {

// A content state holder whose catalogue the test sets directly.
class FixtureBloc : public ContentBloc {
public:
    using ContentBloc::ContentBloc;
    void show(const CategoryList &categories, const ContentList &movies)
    {
        publish(state().copyWith(ContentProcessStatus::LOADED,
                                 {.movieCategories = categories, .movies = movies}));
    }
    void showLoading() { publish(state().copyWith(ContentProcessStatus::LOADING)); }
};

ContentPtr movie(const QString &id, const QString &categoryId, const QString &title)
{
    auto c = std::make_shared<ContentModel>();
    c->id = id;
    c->categoryId = categoryId;
    c->title = title;
    c->rating = QStringLiteral("0.0");
    c->added = QStringLiteral("0");
    return c;
}

// Rows: 0 Resume to Watch, 1 All, 2 Favorites, 3 Action (12 cards, the last
// titled with an adult word), 4 Adult Movies (2), 5 Drama (1). One more movie
// names a category that does not exist.
CategoryList categories()
{
    return {CategoryModel::create("continue-watching", "Resume to Watch"),
            CategoryModel::create("all", "ALL"),
            CategoryModel::create("favorites", "Favorites"),
            CategoryModel::create("1", "Action"),
            CategoryModel::create("2", "Adult Movies"),
            CategoryModel::create("3", "Drama")};
}

ContentList movies()
{
    ContentList list;
    for (int i = 0; i < 11; ++i)
        list << movie(QString::number(i), "1", QStringLiteral("Action %1").arg(i));
    list << movie("11", "1", "xXx Night");
    list << movie("20", "2", "Night A") << movie("21", "2", "Night B");
    list << movie("30", "3", "Drama One");
    list << movie("40", "77", "Lost");
    list << movie("41", "77", "Porno Lost");
    return list;
}

struct Browser {
    statetest::Env env;
    FixtureBloc *bloc;
    ContentScreenController ctl;

    Browser()
    {
        bloc = new FixtureBloc(env.context.get());
        ctl.setSettleDelayMs(1);
        ctl.setBloc(bloc);
        bloc->show(categories(), movies());
    }
    ~Browser() { delete bloc; }
    int rowOf(const QString &id) { return ctl.categories()->rowOf(id); }
    int cardOf(const QString &id) { return ctl.contents()->rowOf(id); }
};

} // namespace

class TestContentBrowser : public QObject {
    Q_OBJECT

private slots:
    // The cases after the first are about the PIN question itself: adult
    // titles show in the mixed lists as they do once the PIN was given.
    void initTestCase() { AdultLock::instance().unlock(); }

    void defaultCategoryAndHeader()
    {
        // Until the PIN is given, ALL leaves out the adult category's two
        // movies and the two adult titles.
        AdultLock::instance().resetForTests();
        Browser b;
        QCOMPARE(b.ctl.status(), ContentScreenController::Status::Ready);
        QCOMPARE(b.ctl.categoryIndex(), -1); // nothing highlighted yet
        QCOMPARE(b.ctl.headerText(), QStringLiteral("ALL(13)"));
        QCOMPARE(b.cardOf("11"), -1);
        AdultLock::instance().unlock();
        QCOMPARE(b.ctl.headerText(), QStringLiteral("ALL(17)"));
        b.ctl.chooseCategory(b.rowOf("1"));
        QCOMPARE(b.ctl.headerText(), QStringLiteral("Action(12)"));

        b.bloc->showLoading();
        QCOMPARE(b.ctl.status(), ContentScreenController::Status::Loading);
        b.bloc->show({}, {});
        QCOMPARE(b.ctl.status(), ContentScreenController::Status::NoContent);
    }

    void keys_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("category"); // chosen first; "" = none
        QTest::addColumn<int>("card");         // marked first (items focused); -2 = categories focused
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("categoryAfter"); // as a category id's row; see below
        QTest::addColumn<QString>("categoryIdAfter");
        QTest::addColumn<int>("cardAfter");
        QTest::addColumn<bool>("categoriesFocused");
        const int down = Qt::Key_Down, up = Qt::Key_Up, left = Qt::Key_Left, right = Qt::Key_Right,
                  tab = Qt::Key_Tab;
        // Category column.
        QTest::addRow("down from none marks the first") << false << "" << -2 << down << 0 << "" << -1 << true;
        QTest::addRow("up from none does nothing") << false << "" << -2 << up << -1 << "" << -1 << true;
        QTest::addRow("up moves one") << false << "1" << -2 << up << -1 << "favorites" << -1 << true;
        QTest::addRow("down at the last stays") << false << "3" << -2 << down << -1 << "3" << -1 << true;
        QTest::addRow("right selects the first") << false << "3" << -2 << right << 0 << "" << -1 << true;
        QTest::addRow("left selects the first") << false << "1" << -2 << left << 0 << "" << -1 << true;
        QTest::addRow("tab marks the first card") << false << "1" << -2 << tab << -1 << "1" << 0 << false;
        QTest::addRow("tab into an empty grid keeps no mark") << false << "favorites" << -2 << tab << -1 << "favorites" << -1 << false;
        // Cards, 5 columns in the list layout, 12 cards.
        QTest::addRow("down by a row") << false << "1" << 6 << down << -1 << "1" << 11 << false;
        QTest::addRow("down past the end stays") << false << "1" << 7 << down << -1 << "1" << 7 << false;
        QTest::addRow("up in the first row stays") << false << "1" << 3 << up << -1 << "1" << 3 << false;
        QTest::addRow("up by a row") << false << "1" << 5 << up << -1 << "1" << 0 << false;
        QTest::addRow("right at the last stays") << false << "1" << 11 << right << -1 << "1" << 11 << false;
        QTest::addRow("left at the first stays") << false << "1" << 0 << left << -1 << "1" << 0 << false;
        QTest::addRow("tab back to the categories") << false << "1" << 4 << tab << -1 << "1" << 4 << true;
        // Cards, 6 columns in the grid layout.
        QTest::addRow("grid: down by six") << true << "1" << 0 << down << -1 << "1" << 6 << false;
        QTest::addRow("grid: up by six") << true << "1" << 7 << up << -1 << "1" << 1 << false;
        // The grid layout shows one column at a time: Tab cannot move the keys to a hidden one.
        QTest::addRow("grid: tab on the tiles stays") << true << "1" << -2 << tab << -1 << "1" << -1 << true;
        QTest::addRow("grid: tab on the cards stays") << true << "1" << 3 << tab << -1 << "1" << 3 << false;
        // An empty grid: nothing moves, the mark stays -1.
        QTest::addRow("empty: right") << false << "favorites" << -1 << right << -1 << "favorites" << -1 << false;
        QTest::addRow("empty: down") << false << "favorites" << -1 << down << -1 << "favorites" << -1 << false;
        QTest::addRow("empty: left") << false << "favorites" << -1 << left << -1 << "favorites" << -1 << false;
        QTest::addRow("empty: up") << false << "favorites" << -1 << up << -1 << "favorites" << -1 << false;
    }
    void keys()
    {
        QFETCH(bool, grid);
        QFETCH(QString, category);
        QFETCH(int, card);
        QFETCH(int, key);
        QFETCH(int, categoryAfter);
        QFETCH(QString, categoryIdAfter);
        QFETCH(int, cardAfter);
        QFETCH(bool, categoriesFocused);
        Browser b;
        b.ctl.setGridLayout(grid);
        if (!category.isEmpty())
            b.ctl.chooseCategory(b.rowOf(category));
        if (card > -2) {
            // In the grid layout the cards show (and take the keys) once a tile is open.
            if (grid)
                b.ctl.setCategoryOpened(true);
            else
                b.ctl.handleKey(Qt::Key_Tab);
            if (card >= 0)
                b.ctl.hoverContent(card);
        }
        QVERIFY(b.ctl.handleKey(key));
        QCOMPARE(b.ctl.categoryIndex(), categoryIdAfter.isEmpty() ? categoryAfter : b.rowOf(categoryIdAfter));
        QCOMPARE(b.ctl.contentIndex(), cardAfter);
        QCOMPARE(b.ctl.categoryFocused(), categoriesFocused);
    }

    // Enter opens what is marked, as a click would; Escape is the shell's Back.
    void enterAndEscape_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("card"); // -2 = categories focused (the tiles in the grid layout)
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("sent"); // the one signal sent, "" for none
        QTest::addColumn<int>("cardAfter");
        QTest::addColumn<bool>("categoriesFocused");
        const int enter = Qt::Key_Return, escape = Qt::Key_Escape;
        QTest::addRow("list: Enter on a card opens it") << false << "1" << 4 << enter << "open" << 4 << false;
        QTest::addRow("list: keypad Enter on a card opens it")
            << false << "1" << 0 << int(Qt::Key_Enter) << "open" << 0 << false;
        QTest::addRow("list: Enter with no card marked does nothing")
            << false << "favorites" << -1 << enter << "" << -1 << false;
        QTest::addRow("list: Enter on the category goes to its cards")
            << false << "1" << -2 << enter << "" << 0 << false;
        QTest::addRow("grid: Enter on a tile opens it") << true << "3" << -2 << enter << "openCategory" << -1 << true;
        QTest::addRow("grid: Enter on an opened category's card opens it")
            << true << "1" << 2 << enter << "open" << 2 << false;
        QTest::addRow("list: Escape leaves the shell") << false << "1" << 3 << escape << "back" << 3 << false;
        QTest::addRow("grid: Escape on the tiles leaves the shell")
            << true << "1" << -2 << escape << "back" << -1 << true;
        QTest::addRow("grid: Escape on the cards goes back to the tiles")
            << true << "1" << 0 << escape << "closeCategory" << 0 << false;
    }
    void enterAndEscape()
    {
        QFETCH(bool, grid);
        QFETCH(QString, category);
        QFETCH(int, card);
        QFETCH(int, key);
        QFETCH(QString, sent);
        QFETCH(int, cardAfter);
        QFETCH(bool, categoriesFocused);
        Browser b;
        b.ctl.setGridLayout(grid);
        b.ctl.chooseCategory(b.rowOf(category));
        if (card > -2) {
            if (grid)
                b.ctl.setCategoryOpened(true);
            else
                b.ctl.handleKey(Qt::Key_Tab);
            if (card >= 0)
                b.ctl.hoverContent(card);
        }
        const QHash<QString, QSignalSpy *> spies{
            {"open", new QSignalSpy(&b.ctl, &ContentScreenController::openContentRequested)},
            {"openCategory", new QSignalSpy(&b.ctl, &ContentScreenController::categoryOpenRequested)},
            {"pin", new QSignalSpy(&b.ctl, &ContentScreenController::pinRequested)},
            {"back", new QSignalSpy(&b.ctl, &ContentScreenController::goBackRequested)},
            {"closeCategory", new QSignalSpy(&b.ctl, &ContentScreenController::closeCategoryRequested)}};
        QVERIFY(b.ctl.handleKey(key));
        const auto cleanUp = qScopeGuard([&] { qDeleteAll(spies); });
        for (auto it = spies.begin(); it != spies.end(); ++it)
            QCOMPARE((*it)->count(), it.key() == sent ? 1 : 0);
        if (sent == QLatin1String("open"))
            QCOMPARE(spies["open"]->at(0).at(0).toInt(), card); // the marked card, not another
        QCOMPARE(b.ctl.contentIndex(), cardAfter);
        QCOMPARE(b.ctl.categoryFocused(), categoriesFocused);
    }

    // The PIN is asked whenever an adult category's cards show or an adult
    // item opens, however the user gets there.
    void parentalQuestions()
    {
        Browser b;
        QSignalSpy pin(&b.ctl, &ContentScreenController::pinRequested);
        const int adult = b.rowOf("2");

        // Through "all", items of the adult category and adult titles ask.
        b.ctl.chooseCategory(b.rowOf("all"));
        QVERIFY(b.ctl.itemNeedsPin(b.cardOf("20")));
        QVERIFY(b.ctl.itemNeedsPin(b.cardOf("11")));  // "xXx Night" in Action
        QVERIFY(!b.ctl.itemNeedsPin(b.cardOf("0")));
        QVERIFY(!b.ctl.itemNeedsPin(b.cardOf("40"))); // unknown category: not adult
        QVERIFY(b.ctl.itemNeedsPin(b.cardOf("41")));  // ... but the title still counts

        // A keyboard move onto the adult category asks as a click does.
        b.ctl.chooseCategory(b.rowOf("1"));
        b.ctl.handleKey(Qt::Key_Down);
        QCOMPARE(pin.count(), 1);
        QCOMPARE(pin.at(0), (QVariantList{adult, true}));
        QCOMPARE(b.ctl.categoryIndex(), b.rowOf("1"));
        b.ctl.chooseCategory(adult);
        QCOMPARE(pin.count(), 2);
        QCOMPARE(pin.at(1), (QVariantList{adult, false}));
        QCOMPARE(b.ctl.categoryIndex(), b.rowOf("1"));

        // The right PIN opens it, and its cards open without a second question.
        b.ctl.unlockCategory(adult, true);
        QCOMPARE(b.ctl.categoryIndex(), adult);
        QCOMPARE(b.ctl.headerText(), QStringLiteral("Adult Movies(2)"));
        QVERIFY(!b.ctl.itemNeedsPin(0));

        // Leaving it locks it again.
        b.ctl.chooseCategory(b.rowOf("all"));
        QVERIFY(b.ctl.itemNeedsPin(b.cardOf("21")));
        b.ctl.chooseCategory(adult);
        QCOMPARE(pin.count(), 3);
    }

    void switchingSectionsKeepsEachSectionsCategoryAndTheOrder()
    {
        Browser b;
        b.ctl.chooseCategory(b.rowOf("1"));
        b.ctl.handleKey(Qt::Key_Tab);
        b.ctl.setOrder(4);
        QSignalSpy order(&b.ctl, &ContentScreenController::orderIndexChanged);
        b.ctl.setContentType(QStringLiteral("series"));
        QCOMPARE(b.ctl.categoryIndex(), -1);
        QCOMPARE(b.ctl.contentIndex(), -1);
        QCOMPARE(b.ctl.orderIndex(), 4);
        QCOMPARE(b.ctl.orderLabel(), QStringLiteral("Order by Z-A"));
        QCOMPARE(order.count(), 0);
        QCOMPARE(b.ctl.status(), ContentScreenController::Status::NoContent); // no series here
        // Back in Movies, the category it had is shown again (no card marked).
        b.ctl.setContentType(QStringLiteral("movie"));
        QCOMPARE(b.ctl.categoryIndex(), b.rowOf("1"));
        QCOMPARE(b.ctl.contentIndex(), -1);
        QCOMPARE(b.ctl.headerText(), QStringLiteral("Action(12)"));
    }

    // A favourite set through the state holder shows on its one card and in
    // the counts, without rebuilding the list.
    void markFromTheStateHolder()
    {
        Browser b;
        QCoro::waitFor(b.env.storage().initDataStroage(QStringLiteral("browser-test")));
        b.ctl.chooseCategory(b.rowOf("favorites"));
        QCOMPARE(b.ctl.contents()->rowCount(), 0);
        QSignalSpy resets(b.ctl.contents(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(b.ctl.contents(), &QAbstractItemModel::rowsInserted);
        b.bloc->liked(ContentsType::movie, QStringLiteral("30"), true);
        QTRY_COMPARE(b.ctl.contents()->rowCount(), 1);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(b.ctl.headerText(), QStringLiteral("Favorites(1)"));
        QCOMPARE(b.ctl.categoryAt(b.rowOf("favorites")).value("count").toInt(), 1);
    }
};

QTEST_MAIN(TestContentBrowser)
#include "tst_content_browser.moc"
