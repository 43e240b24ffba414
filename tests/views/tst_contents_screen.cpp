// The section shell and the browser in the real window, over the devserver's
// demo catalogue: the layout from the settings, the Back and Home actions,
// each section keeping its opened category, the shell with no playlist at
// all, focus coming back to the control that opened the shell, the search
// text of one section not filtering another, and the layout check of both
// layouts at both window sizes (their pictures kept for people).

#include <QDir>

#include "blocs/content/content_bloc.h"
#include "layout_check.h"
#include "support/devserver.h"
#include "ui_fixture.h"

class TestContentsScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server;

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }
    StorageRepository &storage() { return getIt<StorageRepository>(); }

    // The demo M3U list loaded into the application's content state.
    void loadCatalogue()
    {
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-contents")));
        content().loadContents(m_server.baseUrl() + QStringLiteral("/lists/demo.m3u"));
        QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000);
    }
    void setLayout(const QString &mode)
    {
        storage().saveCoreData(QString::fromLatin1(StorageKeys::contentCategoryViewMode), mode);
    }
    QQuickItem *shell(const uitest::Window &w) const { return w.currentScreen(); }
    bool shown(const uitest::Window &w, const QString &name) const
    {
        QQuickItem *item = w.find(name);
        return item && item->isVisible();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        uitest::setUpProcess(m_dir);
    }
    void cleanup()
    {
        storage().closeDataStorage(QStringLiteral("ui-contents"));
        setLayout(QString());
    }

    // A device with no playlist: no per-playlist store, no catalogue. The
    // shell opens on the no-content view and Home leaves it; the focus goes
    // back to the button that opened it.
    void noPlaylistStore()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(!storage().hasDataStorage());
        QTRY_VERIFY(w.find(QStringLiteral("moviesButton")));
        w.find(QStringLiteral("moviesButton"))->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Return);
        QTRY_COMPARE(shell(w)->objectName(), QStringLiteral("contentsScreen"));
        QTRY_VERIFY(shown(w, QStringLiteral("noContentView")));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
        QTRY_COMPARE(w.focusedName(), QStringLiteral("moviesButton"));
    }

    void layoutFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fromSearch");
        QTest::addColumn<bool>("grid");
        QTest::addRow("unset") << "" << false << false;
        QTest::addRow("list") << "list" << false << false;
        QTest::addRow("grid") << "grid" << false << true;
        QTest::addRow("unknown word") << "mosaic" << false << true;
        QTest::addRow("grid, from a search") << "grid" << true << false;
    }
    void layoutFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fromSearch);
        QFETCH(bool, grid);
        setLayout(stored);
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadCatalogue();
        Navigator::instance().push(QStringLiteral("ContentsScreen"),
                                   {{"contentType", "movie"}, {"fromSearch", fromSearch}});
        QTRY_VERIFY(shown(w, QStringLiteral("appbar")));
        QCOMPARE(shell(w)->property("gridLayout").toBool(), grid);
        // The Back button shows in the grid layout and when opened from a search.
        QCOMPARE(shown(w, QStringLiteral("shellBackButton")), grid || fromSearch);
        QTRY_COMPARE(shown(w, QStringLiteral("categoryTiles")), grid);
        QCOMPARE(shown(w, QStringLiteral("categoryList")), !grid);
        QCOMPARE(shown(w, QStringLiteral("contentGrid")), !grid);
        // A Search button in both layouts: the column's in the list layout,
        // the bar's in the grid layout; either opens the search screen.
        const QString search = grid ? QStringLiteral("searchScreenButton") : QStringLiteral("headerSearchButton");
        QVERIFY(shown(w, search));
        QCOMPARE(shown(w, QStringLiteral("searchScreenButton")), grid);
        w.click(w.find(search));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("SearchScreen"));
    }

    // Grid layout: a movie category opened, Series and back shows it again;
    // Back returns to the tiles, a second Back leaves the shell.
    void sectionsKeepTheirOpenedCategory()
    {
        setLayout(QStringLiteral("grid"));
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadCatalogue();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(w.find(QStringLiteral("tile3")));
        w.click(w.find(QStringLiteral("tile3")));
        QTRY_VERIFY(shown(w, QStringLiteral("contentGrid")));
        QVERIFY(!shown(w, QStringLiteral("categoryTiles")));
        const QString header = w.find(QStringLiteral("contentHeader"))->property("text").toString();

        w.click(w.find(QStringLiteral("seriesSectionButton")));
        QTRY_VERIFY(shown(w, QStringLiteral("categoryTiles")));
        w.click(w.find(QStringLiteral("moviesSectionButton")));
        QTRY_VERIFY(shown(w, QStringLiteral("contentGrid")));
        QCOMPARE(w.find(QStringLiteral("contentHeader"))->property("text").toString(), header);

        w.click(w.find(QStringLiteral("shellBackButton")));
        QTRY_VERIFY(shown(w, QStringLiteral("categoryTiles")));
        QCOMPARE(Navigator::instance().depth(), 2);
        w.click(w.find(QStringLiteral("shellBackButton")));
        QTRY_COMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
    }

    // Typing in the bar's field narrows the cards and the header's count.
    void searchFieldFiltersTheSection()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadCatalogue();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(shown(w, QStringLiteral("contentGrid")));
        auto *grid = w.find(QStringLiteral("contentGrid"));
        const int all = grid->property("count").toInt();
        QVERIFY(all > 1);
        // A letter typed in the field reaches the content state and narrows the cards.
        w.find(QStringLiteral("searchInput"))->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.window, 'k');
        QTRY_COMPARE(content().searchText(), QStringLiteral("k"));
        QTRY_VERIFY(grid->property("count").toInt() < all);
        QVERIFY(grid->property("count").toInt() >= 1);
        QVERIFY(w.find(QStringLiteral("contentHeader"))->property("text").toString().endsWith(
            QStringLiteral("(%1)").arg(grid->property("count").toInt())));
        // Home clears the text for the next visit.
        w.click(w.find(QStringLiteral("homeButton")));
        QTRY_COMPARE(content().searchText(), QString());
    }

    // Text typed in one section does not filter another: not when the shell
    // opens again (Live keeps its selection on Escape), not on a section switch.
    void typedTextStaysInItsSection()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadCatalogue();
        // What the live screen's Escape leaves behind: its selection and the text typed there.
        content().searchTitle(true, QStringLiteral("zz"));
        QTRY_COMPARE(content().searchText(), QStringLiteral("zz"));
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(shown(w, QStringLiteral("contentGrid")));
        QTRY_COMPARE(content().searchText(), QString());
        QTRY_VERIFY(w.find(QStringLiteral("contentGrid"))->property("count").toInt() > 1);

        // Typed in Movies, then Series: unfiltered.
        w.find(QStringLiteral("searchInput"))->forceActiveFocus(Qt::MouseFocusReason);
        w.type(QStringLiteral("zz"));
        QTRY_COMPARE(content().searchText(), QStringLiteral("zz"));
        w.click(w.find(QStringLiteral("seriesSectionButton")));
        QTRY_COMPARE(content().searchText(), QString());
        QTRY_COMPARE(w.find(QStringLiteral("searchInput"))->property("text").toString(), QString());
    }

    // A poster is shown whole in its card, title under it; the card keeps its size.
    void postersShownWhole()
    {
        setLayout(QStringLiteral("list"));
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadCatalogue();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(shown(w, QStringLiteral("contentGrid")));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = w.find(QStringLiteral("card0"))));
        QCOMPARE(card->width(), 160.0);
        QVERIFY(card->height() == 180 || card->height() == 190); // 190 while marked
        auto *poster = uitest::findItem(card, QStringLiteral("poster"));
        QTRY_COMPARE_WITH_TIMEOUT(poster->property("status").toInt(), 1 /* Image.Ready */, 10000);
        const qreal paintedWidth = poster->property("paintedWidth").toReal();
        const qreal paintedHeight = poster->property("paintedHeight").toReal();
        QVERIFY2(paintedWidth <= poster->width() + 0.5 && paintedHeight <= poster->height() + 0.5,
                 qPrintable(QStringLiteral("painted %1 x %2 in %3 x %4")
                                .arg(paintedWidth).arg(paintedHeight).arg(poster->width()).arg(poster->height())));
        QVERIFY(paintedHeight > 0);
        // The title sits under the poster, inside the card.
        auto *title = uitest::findItem(card, QStringLiteral("title"));
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QRectF titleRect = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        QVERIFY(titleRect.top() >= poster->mapRectToScene(QRectF(0, 0, poster->width(), poster->height())).bottom() - 0.5);
        QVERIFY(cardRect.contains(titleRect));
    }

    // Each layout passes the layout check at both window sizes; the pictures
    // are kept for people to look at.
    void layoutCheckAndPictures_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QSize>("size");
        QTest::addRow("list 1280x720") << "list" << QSize(1280, 720);
        QTest::addRow("grid 1280x720") << "grid" << QSize(1280, 720);
        QTest::addRow("list 1920x1080") << "list" << QSize(1920, 1080);
        QTest::addRow("grid 1920x1080") << "grid" << QSize(1920, 1080);
    }
    void layoutCheckAndPictures()
    {
        QFETCH(QString, layout);
        QFETCH(QSize, size);
        setLayout(layout);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(layoutcheck::resize(w.window, size));
        loadCatalogue();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(shown(w, layout == QLatin1String("grid") ? QStringLiteral("categoryTiles")
                                                             : QStringLiteral("contentGrid")));
        QTest::qWait(300); // posters arrive from the devserver
        w.waitForFrame();
        VERIFY_LAYOUT(w.window, layout);
        const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QImage shot = w.window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folder + QStringLiteral("/contents-%1-%2x%3.png").arg(layout).arg(size.width()).arg(size.height())));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestContentsScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contents_screen.moc"
