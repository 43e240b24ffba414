// The lists of a browsing section: membership of real and virtual categories,
// the five orders over loose provider values, the search text, the counts, and
// a changed mark touching only its own row.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "blocs/list_models/search_result_model.h"
#include "blocs/list_models/section_models.h"
#include "shared/utils/adult_lock.h"

namespace {

// One catalogue row as C strings. Rating and date stay text, because the orders have to cope with
// unreadable values.
struct Fixture {
    const char *id, *categoryId, *title, *rating, *added;
    bool liked, watched;
    double progress;
};

// Ratings and dates as providers send them: empty, "N/A", "nan", text.
const Fixture items[] = {
    {"0", "1", "Zebra", "8.1", "300", true, false, 0.0},
    {"1", "2", "apple", "", "100", false, true, 0.0},
    {"2", "1", "Mango", "N/A", "", false, false, 0.5},
    {"3", "2", "banana", "nan", "abc", false, false, 0.0},
    {"4", "9", "Apple pie", "7", "200", true, true, 0.0},
};

// Builds new records and a new list on each call. sameListKeepsIndex depends on two calls giving
// different list objects.
ContentList catalogue()
{
    ContentList list;
    for (const Fixture &f : items) {
        auto c = std::make_shared<ContentModel>();
        c->id = QString::fromLatin1(f.id);
        c->categoryId = QString::fromLatin1(f.categoryId);
        c->title = QString::fromLatin1(f.title);
        c->rating = QString::fromLatin1(f.rating);
        c->added = QString::fromLatin1(f.added);
        c->liked = f.liked;
        c->watched = f.watched;
        c->progress = f.progress;
        list << c;
    }
    return list;
}

// The ids shown, in order. Items that compare equal under the order may come
// in any order: the expectation writes them as a group in brackets, "[2 3]".
bool matches(const SectionContentModel &model, const QString &expected, QString *shown)
{
    // Collects the ids as shown so a failure message can print them.
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.at(row)->id;
    *shown = ids.join(QLatin1Char(' '));
    int at = 0;
    QString rest = expected;
    // Brackets are padded with spaces, so "[2 3]" splits into "[", "2", "3", "]".
    rest.replace(QLatin1Char('['), QStringLiteral(" [ ")).replace(QLatin1Char(']'), QStringLiteral(" ] "));
    const QStringList tokens = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int t = 0; t < tokens.size(); ++t) {
        if (tokens[t] == QLatin1String("[")) {
            QStringList group;
            while (tokens[++t] != QLatin1String("]"))
                group << tokens[t];
            // A group matches when the next group.size() ids are the same set in any order. For
            // example, the shown "2 3 1 4 0" meets "[2 3] 1 4 0" because {2,3} equals ids 0 and 1.
            QStringList got = ids.mid(at, group.size());
            got.sort();
            group.sort();
            if (got != group)
                return false;
            at += int(group.size());
        } else if (at >= ids.size() || ids[at++] != tokens[t]) {
            return false;
        }
    }
    // Extra shown rows after the last token also fail.
    return at == ids.size();
}

} // namespace

class TestSectionLists : public QObject {
    Q_OBJECT

private slots:
    void membershipOrderSearch_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        using O = SectionIndex::Order;
        // Number keeps the provider order, 0 to 4.
        QTest::addRow("all, provider order") << "all" << "" << int(O::Number) << "0 1 2 3 4";
        // Rating is highest first: 8.1 (0), 7 (4). Then "", "N/A" and "nan" all count as 0 and
        // tie.
        QTest::addRow("all by rating, unreadable = 0") << "all" << "" << int(O::Rating) << "0 4 [1 2 3]";
        // Added is oldest first: "" and "abc" are 0, then 100 (1), 200 (4), 300 (0).
        QTest::addRow("all by added, unreadable = 0") << "all" << "" << int(O::Added) << "[2 3] 1 4 0";
        // Titles are compared lower-cased: apple, apple pie, banana, mango, zebra.
        QTest::addRow("all A-Z in lower case") << "all" << "" << int(O::AZ) << "1 4 3 2 0";
        QTest::addRow("all Z-A in lower case") << "all" << "" << int(O::ZA) << "0 2 3 4 1";
        // favorites means liked (0, 4), recent means watched (1, 4), and continue-watching means
        // some progress (2).
        QTest::addRow("favorites") << "favorites" << "" << int(O::Number) << "0 4";
        QTest::addRow("recent") << "recent" << "" << int(O::Number) << "1 4";
        QTest::addRow("continue watching") << "continue-watching" << "" << int(O::Number) << "2";
        QTest::addRow("provider category") << "1" << "" << int(O::Number) << "0 2";
        QTest::addRow("provider category by rating") << "2" << "" << int(O::Rating) << "[1 3]";
        QTest::addRow("unknown category") << "77" << "" << int(O::Number) << "";
        // "APP" matches "apple" and "Apple pie" regardless of case.
        QTest::addRow("search any case") << "all" << "APP" << int(O::Number) << "1 4";
        QTest::addRow("search within category") << "2" << "an" << int(O::Number) << "3";
        // Every title contains "a", so the search keeps all five in Z-A order.
        QTest::addRow("search and order") << "all" << "a" << int(O::ZA) << "0 2 3 4 1";
        QTest::addRow("search finds nothing") << "all" << "kiwi" << int(O::AZ) << "";
        QTest::addRow("favorites searched") << "favorites" << "pie" << int(O::Rating) << "4";
    }
    void membershipOrderSearch()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(int, order);
        QFETCH(QString, expected);
        SectionContentModel model;
        QAbstractItemModelTester tester(&model);
        model.setSource(catalogue());
        model.setQuery(category, search, SectionIndex::Order(order));
        QString shown;
        QVERIFY2(matches(model, expected, &shown), qPrintable(QStringLiteral("shown: ") + shown));
    }

    // Typed text finds titles whatever their accents and case: both sides are
    // compared in their folded form.
    void searchFolding_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        // Accents are dropped on both sides, so "amelie" finds "Amélie".
        QTest::addRow("no accents typed") << QStringLiteral("Amélie") << "amelie" << true;
        QTest::addRow("capital accent") << QStringLiteral("Télé Matin") << "tele" << true;
        QTest::addRow("accent typed, title without") << "Amelie" << QStringLiteral("amélie") << true;
        QTest::addRow("upper-case title") << QStringLiteral("ÉCOLE") << QStringLiteral("école") << true;
        QTest::addRow("cedilla and tilde") << QStringLiteral("Façade São Paulo") << "facade sao" << true;
        // "ß" folds to "ss" and "œ" to "oe", so multi-letter expansions must also match.
        QTest::addRow("sharp s") << QStringLiteral("Straße") << "strasse" << true;
        QTest::addRow("ligature") << QStringLiteral("Cœur") << "coeur" << true;
        // Full-width letters and digits fold to their plain forms.
        QTest::addRow("wide letters") << QStringLiteral("ＴＶ５") << "tv5" << true;
        QTest::addRow("other letters stay apart") << QStringLiteral("Amélie") << "amalie" << false;
        // Cyrillic keeps its letters but matches across case.
        QTest::addRow("non-Latin script") << QStringLiteral("Москва") << QStringLiteral("москва") << true;
        QTest::addRow("non-Latin case") << QStringLiteral("МОСКВА") << QStringLiteral("моск") << true;
    }
    void searchFolding()
    {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        auto item = std::make_shared<ContentModel>();
        item->id = QStringLiteral("1");
        item->categoryId = QStringLiteral("1");
        item->title = title;
        SectionContentModel model;
        model.setSource({item});
        model.setQuery(QStringLiteral("all"), typed, SectionIndex::Order::Number);
        QCOMPARE(model.rowCount(), found ? 1 : 0);

        // Category names of the section's list follow the same rule.
        auto category = std::make_shared<CategoryModel>();
        category->id = QStringLiteral("1");
        category->title = title;
        SectionCategoryModel categories;
        // Category titles are filtered by the third argument with the same folding.
        categories.setCategories({category}, {}, typed);
        QCOMPARE(categories.rowCount(), found ? 1 : 0);
    }

    // Until the PIN is given, the mixed lists and the search leave out adult
    // content: items of an adult category and items with an adult title. A
    // real category shows what it holds (opening it asks the PIN).
    void adultContentHidden_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("expected");
        // In mixed lists, items of category 6 (b, d) and the "XXX Party" title (c) are hidden,
        // leaving a and e.
        QTest::addRow("all, hidden") << "all" << true << "a e";
        QTest::addRow("all, unlocked") << "all" << false << "a b c d e";
        // Liked are a and b, and b sits in category 6, so only a is left.
        QTest::addRow("favorites, hidden") << "favorites" << true << "a";
        // Watched are c, d and e. c and d are adult, so only e is left.
        QTest::addRow("recently viewed, hidden") << "recent" << true << "e";
        QTest::addRow("recently viewed, unlocked") << "recent" << false << "c d e";
        // A real category ignores the filter, so category 6 still lists b and d.
        QTest::addRow("the adult category itself") << "6" << true << "b d";
        // Category 1 also shows "XXX Party" (c), because the title rule applies only to mixed
        // lists.
        QTest::addRow("a plain category") << "1" << true << "a c";
    }
    void adultContentHidden()
    {
        QFETCH(QString, category);
        QFETCH(bool, hide);
        QFETCH(QString, expected);
        const auto item = [](const char *id, const char *categoryId, const char *title, bool liked, bool watched) {
            auto c = std::make_shared<ContentModel>();
            c->id = QString::fromLatin1(id);
            c->categoryId = QString::fromLatin1(categoryId);
            c->title = QString::fromLatin1(title);
            c->liked = liked;
            c->watched = watched;
            return c;
        };
        const ContentList list{item("a", "1", "Movie A", true, false), item("b", "6", "Night", true, false),
                               item("c", "1", "XXX Party", false, true), item("d", "6", "Late", false, true),
                               item("e", "2", "Family", false, true)};
        const CategoryList categories{CategoryModel::create("1", "Films"), CategoryModel::create("2", "Kids"),
                                      CategoryModel::create("6", "Adults only")};
        SectionContentModel model;
        QAbstractItemModelTester tester(&model);
        model.setSource(list);
        // The adult ids are derived from the category list by AdultLock. hide reflects the lock's
        // state.
        model.setAdultFilter(AdultLock::adultCategoryIds(categories), hide);
        model.setQuery(category, QString(), SectionIndex::Order::Number);
        QString shown;
        QVERIFY2(matches(model, expected, &shown), qPrintable(QStringLiteral("shown: ") + shown));

        // The search results follow the same rule.
        SearchResultModel<ContentModel> found;
        found.setSource(list);
        found.setAdultFilter(AdultLock::adultCategoryIds(categories), hide);
        // "a" is in Movie A, XXX Party, Late and Family but not Night. Hiding drops c and d and
        // leaves "a e".
        found.setSearch(QStringLiteral("a"));
        QStringList ids;
        for (int row = 0; row < found.rowCount(); ++row)
            ids << found.at(row)->id;
        QCOMPARE(ids.join(u' '), hide ? QStringLiteral("a e") : QStringLiteral("a c d e"));
    }

    // The lock: on by default, undone for the rest of the run by the PIN.
    void adultLockOpensWithThePin()
    {
        AdultLock &lock = AdultLock::instance();
        // The lock is a single instance shared by all tests, so it is reset to its locked default
        // first.
        lock.resetForTests();
        QSignalSpy changed(&lock, &AdultLock::changed);
        QVERIFY(lock.hides());
        lock.unlock();
        QVERIFY(!lock.hides());
        QCOMPARE(changed.size(), 1);
        lock.unlock(); // once is enough
        QCOMPARE(changed.size(), 1);
        lock.resetForTests();
        QVERIFY(lock.hides());
    }

    void emptySectionHasNoRows()
    {
        SectionContentModel model;
        QAbstractItemModelTester tester(&model);
        model.setSource({});
        // Every order on an empty source gives no rows.
        for (int order = 0; order < SectionIndex::orderCount; ++order) {
            model.setQuery(QStringLiteral("all"), QStringLiteral("x"), SectionIndex::Order(order));
            QCOMPARE(model.rowCount(), 0);
        }
        QCOMPARE(model.sectionIndex().countOf(QStringLiteral("all")), 0);
        // A row past the end yields a null record rather than an item.
        QVERIFY(!model.at(0));
    }

    // Typing one more letter narrows the rows shown; deleting it widens them
    // again; both agree with a fresh query.
    void typingNarrowsAndWidens()
    {
        SectionContentModel typed;
        typed.setSource(catalogue());
        // "ap" and "" come after longer texts, so both narrowing and widening are checked against
        // a fresh model each step.
        const QStringList steps{"a", "ap", "app", "appl", "ap", "", "an"};
        for (const QString &text : steps) {
            typed.setQuery(QStringLiteral("all"), text, SectionIndex::Order::AZ);
            SectionContentModel fresh;
            fresh.setSource(catalogue());
            fresh.setQuery(QStringLiteral("all"), text, SectionIndex::Order::AZ);
            QCOMPARE(typed.rowCount(), fresh.rowCount());
            for (int row = 0; row < typed.rowCount(); ++row)
                QCOMPARE(typed.at(row)->id, fresh.at(row)->id);
        }
    }

    void counts()
    {
        SectionContentModel model;
        model.setSource(catalogue());
        const SectionIndex &index = model.sectionIndex();
        // all 5, recent (watched) 2, continue (progress > 0) 1, favourites (liked) 2, category 1
        // has ids 0 and 2, category 2 has 1 and 3, category 9 has 4. An unknown id counts 0.
        const QList<QPair<QString, int>> expected{{"all", 5}, {"recent", 2}, {"continue-watching", 1},
                                                  {"favorites", 2}, {"1", 2}, {"2", 2},
                                                  {"9", 1}, {"none", 0}};
        for (const auto &[id, count] : expected)
            QCOMPARE(index.countOf(id), count);

        // The category list leaves hidden ones out and can be narrowed by title.
        SectionCategoryModel categories;
        QAbstractItemModelTester tester(&categories);
        categories.setCounts(&index);
        const CategoryList all{CategoryModel::create("all", "All"), CategoryModel::create("1", "Action"),
                               CategoryModel::create("2", "Drama"), CategoryModel::create("9", "Adult")};
        // Hiding "2" leaves All, Action and Adult. Row 1, Action, shows the index's count of 2.
        categories.setCategories(all, {QStringLiteral("2")}, QString());
        QCOMPARE(categories.rowCount(), 3);
        QCOMPARE(categories.get(1).value("count").toInt(), 2);
        // "AD" matches only "Adult": "All", "Action" and "Drama" lack it.
        categories.setCategories(all, {}, QStringLiteral("AD"));
        QCOMPARE(categories.rowCount(), 1);
        QCOMPARE(categories.at(0)->id, QStringLiteral("9"));
    }

    // A changed mark updates one row, or adds / drops the one row of a virtual
    // category shown now; never a reset of the list.
    void markTouchesOneRow_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changedRow"); // -1: none
        QTest::addColumn<int>("inserted");   // row, or -1
        QTest::addColumn<int>("removed");    // row, or -1
        // Id 1 is already shown in all, so only its row 1 changes.
        QTest::addRow("liked in all") << "all" << "1" << true << "0 1 2 3 4" << 1 << -1 << -1;
        // Id 1 joins favourites at row 1, between 0 and 4, in provider order.
        QTest::addRow("joins favorites in order") << "favorites" << "1" << true << "0 1 4" << -1 << 1 << -1;
        // Unliking id 0 removes row 0 and leaves "4".
        QTest::addRow("leaves favorites") << "favorites" << "0" << false << "4" << -1 << -1 << 0;
        // Id 0 is not in category 2 (ids 1 and 3), so no signal fires.
        QTest::addRow("other category untouched") << "2" << "0" << false << "1 3" << -1 << -1 << -1;
    }
    void markTouchesOneRow()
    {
        QFETCH(QString, category);
        QFETCH(QString, id);
        QFETCH(bool, liked);
        QFETCH(QString, after);
        QFETCH(int, changedRow);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        const ContentList list = catalogue();
        SectionContentModel model;
        QAbstractItemModelTester tester(&model);
        model.setSource(list);
        model.setQuery(category, QString(), SectionIndex::Order::Number);
        const int favouritesBefore = model.sectionIndex().countOf(QStringLiteral("favorites"));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        // The records are changed in place. The model holds these same shared records, so remark
        // only has to recompute the one id.
        for (const auto &c : list)
            if (c->id == id)
                c->liked = liked;
        // The first remark reports a change. The second finds nothing new and returns false.
        QVERIFY(model.remark(id));
        QVERIFY(!model.remark(id)); // nothing changed since

        QString shown;
        QVERIFY2(matches(model, after, &shown), qPrintable(shown));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), changedRow < 0 ? 0 : 1);
        if (changedRow >= 0) {
            QCOMPARE(changes.at(0).at(0).toModelIndex().row(), changedRow);
            QCOMPARE(changes.at(0).at(1).toModelIndex().row(), changedRow);
        }
        QCOMPARE(inserts.count(), inserted < 0 ? 0 : 1);
        if (inserted >= 0)
            QCOMPARE(inserts.at(0).at(1).toInt(), inserted);
        QCOMPARE(removals.count(), removed < 0 ? 0 : 1);
        if (removed >= 0)
            QCOMPARE(removals.at(0).at(1).toInt(), removed);
        // The favourites count follows the mark, one more or one less.
        QCOMPARE(model.sectionIndex().countOf(QStringLiteral("favorites")), favouritesBefore + (liked ? 1 : -1));
    }

    // The same list object again (a state that only moved a mark) keeps the
    // index; another list rebuilds it.
    void sameListKeepsIndex()
    {
        const ContentList list = catalogue();
        SectionContentModel model;
        // setSource returns true when it rebuilds the index.
        QVERIFY(model.setSource(list));
        const ContentList copy = list; // shares the records and the array
        // A copy shares the list's array, so it counts as the same list and the index is kept.
        QVERIFY(!model.setSource(copy));
        QVERIFY(model.setSource(catalogue()));
    }
};

QTEST_GUILESS_MAIN(TestSectionLists)
#include "tst_section_lists.moc"
