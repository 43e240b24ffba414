// The item screens in the real window over the devserver, used as a person
// would: a card opens its details, the cast row opens a member's movies and
// Find Movie the search; a series goes on to its seasons; the search screen
// finds as it is typed into and opens what is clicked (an M3U series with its
// seasons). Screenshots of the four screens go to build/screenshots.

#include <QDir>
#include <QRegularExpression>

#include "shared/utils/adult_lock.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "ui_fixture.h"

class TestItemWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server;

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }
    EpisodsBloc &episods() { return MyApp::instance()->context().read<EpisodsBloc>(); }
    StorageRepository &storage() { return getIt<StorageRepository>(); }

    void loadXtream()
    {
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-items")));
        m_server.openDemoAccount();
        appValues().setTmdbKey(testsupport::DevServer::tmdbKey());
        content().loadContents();
        QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000);
    }
    void loadM3u()
    {
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-items")));
        openPlaylist().setIsM3uPlaylist(true);
        content().loadContents(m_server.m3uPlaylistUrl());
        QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000);
    }
    bool shown(const uitest::Window &w, const QString &name) const
    {
        QQuickItem *item = w.find(name);
        return item && item->isVisible();
    }
    QString screen(const uitest::Window &w) const
    {
        return w.currentScreen() ? w.currentScreen()->objectName() : QString();
    }
    int count(const uitest::Window &w, const QString &list) const
    {
        QQuickItem *item = w.find(list);
        return item ? item->property("count").toInt() : -1;
    }
    void shot(const uitest::Window &w, const QString &name)
    {
        QTest::qWait(400); // pictures arrive from the devserver
        w.waitForFrame();
        const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        QVERIFY(w.window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    void type(const uitest::Window &w, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(w.window, c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        AdultLock::instance().unlock(); // the search is typed into as after the PIN
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        qputenv("VANTIRO_TMDB_API_HOST", m_server.baseUrl().toUtf8());
        qputenv("VANTIRO_TMDB_IMAGE_HOST", m_server.tmdbImageBase().toUtf8());
        uitest::setUpProcess(m_dir);
    }
    void cleanup() { storage().closeDataStorage(QStringLiteral("ui-items")); }

    // Card -> details -> cast member -> their movies -> Find Movie -> search,
    // and back the same way with Escape.
    void movieDetailsToCastToSearch()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadXtream();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        QTRY_VERIFY(shown(w, QStringLiteral("card0")));
        w.click(w.find(QStringLiteral("card0")));
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w, QStringLiteral("detailsLoading")), 10000);
        QTRY_VERIFY(count(w, QStringLiteral("castList")) > 0);
        QVERIFY(shown(w, QStringLiteral("trailerButton")));
        QVERIFY(!w.find(QStringLiteral("description"))->property("text").toString().isEmpty());
        shot(w, QStringLiteral("item-details"));

        QTRY_VERIFY(shown(w, QStringLiteral("cast0")));
        w.click(w.find(QStringLiteral("cast0")));
        QTRY_COMPARE(screen(w), QStringLiteral("castMoviesScreen"));
        // The screen names the actor, with their photo, at the top.
        QVERIFY(shown(w, QStringLiteral("castHeader")));
        QVERIFY(!w.find(QStringLiteral("castName"))->property("text").toString().isEmpty());
        QVERIFY(shown(w, QStringLiteral("castPhoto")));
        QTRY_VERIFY_WITH_TIMEOUT(count(w, QStringLiteral("castMovieList")) > 2, 10000);
        QTRY_VERIFY(shown(w, QStringLiteral("castMovie2")));
        w.click(w.find(QStringLiteral("castMovie2")));
        QTRY_COMPARE(w.currentScreen()->property("controller").value<QObject *>()->property("selectedMovieIndex").toInt(), 2);
        shot(w, QStringLiteral("item-cast-movies"));

        const QString title = w.find(QStringLiteral("castMovieTitle"))->property("text").toString();
        w.click(w.find(QStringLiteral("findMovieButton")));
        QTRY_COMPARE(screen(w), QStringLiteral("searchScreen"));
        // The field of the search screen (the section bar below has one too).
        QTRY_COMPARE(uitest::findItem(w.currentScreen(), QStringLiteral("searchInput"))->property("text").toString(), title);

        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("castMoviesScreen"));
        QTRY_COMPARE(content().secondSearchText(), QString());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("contentsScreen"));
        // The card opens again once its details closed.
        w.click(w.find(QStringLiteral("card0")));
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
    }

    // A series: Watch Season opens the seasons; keys move the marks; Escape
    // goes back to the details, whose Escape clears the episodes.
    void seriesSeasons()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadXtream();
        Navigator::instance().push(QStringLiteral("ContentDetailScreen"), {{"contentType", "series"}, {"itemId", "2001"}});
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w, QStringLiteral("detailsLoading")), 10000);
        QVERIFY(!shown(w, QStringLiteral("castView")));
        w.click(w.find(QStringLiteral("watchButton")));
        QTRY_COMPARE(screen(w), QStringLiteral("seriesSeasonScreen"));
        QTRY_COMPARE(count(w, QStringLiteral("seasonList")), 3);
        QTRY_COMPARE(count(w, QStringLiteral("episodeList")), 4);
        w.key(Qt::Key_Right);
        w.key(Qt::Key_Tab);
        w.key(Qt::Key_Right);
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.find(QStringLiteral("episode1"))->property("marked").toBool(), true);
        QVERIFY(w.find(QStringLiteral("season1"))->property("selected").toBool());
        shot(w, QStringLiteral("item-seasons"));

        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("homeScreen"));
        QTRY_VERIFY(episods().state().seasons.isEmpty());
    }

    // Typing finds as it goes; a found series opens its details.
    void searchAsTyped()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadXtream();
        Navigator::instance().push(QStringLiteral("SearchScreen"));
        QTRY_COMPARE(screen(w), QStringLiteral("searchScreen"));
        QTRY_VERIFY(w.focusedName() == QStringLiteral("searchInput"));
        QVERIFY(!shown(w, QStringLiteral("liveRow")));
        QVERIFY(!shown(w, QStringLiteral("noResults"))); // nothing typed yet
        type(w, QStringLiteral("e"));
        QTRY_VERIFY(shown(w, QStringLiteral("liveRow")));
        QVERIFY(shown(w, QStringLiteral("moviesRow")));
        QVERIFY(shown(w, QStringLiteral("seriesRow")));
        QVERIFY(!shown(w, QStringLiteral("noResults")));
        shot(w, QStringLiteral("item-search"));
        type(w, QStringLiteral("st p"));
        QTRY_COMPARE(content().secondSearchText(), QStringLiteral("est p"));
        QTRY_VERIFY(!shown(w, QStringLiteral("liveRow")));
        QTRY_COMPARE(count(w, QStringLiteral("seriesRowList")), 1);
        QTRY_VERIFY(shown(w, QStringLiteral("foundSeries0")));
        // Each row's heading gives its number of results.
        QCOMPARE(w.find(QStringLiteral("seriesRowHeading"))->property("text").toString(),
                 QStringLiteral("Series (1)"));

        // A text nothing matches: the page says so, in the middle, whole.
        type(w, QStringLiteral("qqq"));
        QTRY_VERIFY(shown(w, QStringLiteral("noResults")));
        auto *none = w.find(QStringLiteral("noResults"));
        QCOMPARE(none->property("text").toString(), QStringLiteral("No results for \u201Cest pqqq\u201D"));
        QVERIFY(!shown(w, QStringLiteral("seriesRow")));
        const QRectF noneRect = none->mapRectToScene(QRectF(0, 0, none->width(), none->height()));
        QVERIFY(QRectF(0, 0, w.window->width(), w.window->height()).contains(noneRect));
        QCOMPARE(none->property("truncated").toBool(), false);
        shot(w, QStringLiteral("search-no-results"));
        for (int i = 0; i < 3; ++i)
            w.key(Qt::Key_Backspace);
        QTRY_VERIFY(shown(w, QStringLiteral("foundSeries0")));
        QVERIFY(!shown(w, QStringLiteral("noResults")));
        // The rows above it have just gone: click where it is drawn once the
        // column has been laid out again.
        w.waitForFrame();
        w.click(w.find(QStringLiteral("foundSeries0")));
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("searchScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screen(w), QStringLiteral("homeScreen"));
        QTRY_COMPARE(content().secondSearchText(), QString());
    }

    // An M3U series opened from the search shows its seasons.
    void m3uSeriesFromSearch()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        loadM3u();
        ContentPtr series;
        // The first one whose title can be typed key by key (the last is adult).
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z ]+$"));
        for (const ContentPtr &s : content().state().series)
            if (!series && s->seasons && !s->seasons->isEmpty() && plain.match(s->title).hasMatch())
                series = s;
        QVERIFY(series);
        Navigator::instance().push(QStringLiteral("SearchScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("searchInput"));
        type(w, series->title);
        QTRY_VERIFY(count(w, QStringLiteral("seriesRowList")) > 0);
        QTRY_VERIFY(shown(w, QStringLiteral("foundSeries0")));
        // The series row is the last one: scrolled into view as the wheel would.
        QQuickItem *rows = w.find(QStringLiteral("searchRows"));
        rows->setProperty("contentY", std::max(0.0, rows->property("contentHeight").toReal() - rows->height()));
        w.waitForFrame();
        w.click(w.find(QStringLiteral("foundSeries0")));
        QTRY_COMPARE(screen(w), QStringLiteral("contentDetailScreen"));
        QVERIFY(!shown(w, QStringLiteral("detailsLoading")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screen(w), QStringLiteral("seriesSeasonScreen"));
        QTRY_VERIFY(count(w, QStringLiteral("seasonList")) > 0);
        QTRY_VERIFY(count(w, QStringLiteral("episodeList")) > 0);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestItemWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_item_windows.moc"
