// Long lists in the real window over a generated catalogue of the devserver:
// the scroll bar shows and its handle drags the grid, the wheel moves at least
// a row a notch, Page Down moves the mark by a screenful, and typed letters
// jump in the category list. A screenshot of the big movies grid goes to
// build/screenshots.

#include <QDir>

#include "blocs/content/content_bloc.h"
#include "support/devserver.h"
#include "ui_fixture.h"

class TestLongLists : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server{{QStringLiteral("--catalog"), QStringLiteral("generated"),
                                     QStringLiteral("--size"), QStringLiteral("400")}};

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }

    // The movies section of the loaded catalogue, list layout; its controller.
    QObject *openMovies(uitest::Window &w)
    {
        QCoro::waitFor(getIt<StorageRepository>().initDataStroage(QStringLiteral("long-lists")));
        content().loadContents(m_server.m3uPlaylistUrl());
        if (!QTest::qWaitFor([&] { return content().processStatus() == ContentProcessStatus::LOADED; }, 30000))
            return nullptr;
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "movie"}});
        if (!QTest::qWaitFor([&] {
                auto *grid = w.find(QStringLiteral("contentGrid"));
                return grid && grid->isVisible() && grid->property("count").toInt() > 50;
            }, 15000))
            return nullptr;
        return w.find(QStringLiteral("contentScreen"))->property("controller").value<QObject *>();
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        uitest::setUpProcess(m_dir);
    }

    void scrollBarWheelAndPages()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QObject *ctl = openMovies(w);
        QVERIFY(ctl);
        auto *grid = w.find(QStringLiteral("contentGrid"));
        const qreal rowHeight = grid->property("cellHeight").toReal();
        auto *bar = uitest::findItem(grid, QStringLiteral("scrollBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->property("size").toReal() < 0.5);
        QVERIFY(QRectF(0, 0, w.window->width(), w.window->height()).contains(sceneRect(bar)));

        // One wheel notch down moves at least one row.
        const qreal top = grid->property("contentY").toReal();
        const QPointF over = sceneRect(grid).center();
        QWheelEvent notch(over, w.window->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w.window, &notch);
        QTRY_VERIFY(grid->property("contentY").toReal() >= top + rowHeight - 0.5);

        // Dragging the handle to the bottom of the bar shows the last row.
        auto *handle = uitest::findItem(bar, QStringLiteral("scrollHandle"));
        QVERIFY(handle);
        const QPoint from = sceneRect(handle).center().toPoint();
        const QPoint to(from.x(), int(sceneRect(bar).bottom()) + 20);
        QTest::mousePress(w.window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(w.window, from + (to - from) * step / 10);
        QTest::mouseRelease(w.window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(grid->property("atYEnd").toBool());

        // Page Down in the cards moves the mark by a screenful of rows.
        ctl->setProperty("categoryFocused", false);
        QTRY_COMPARE(ctl->property("categoryFocused").toBool(), false);
        QMetaObject::invokeMethod(ctl, "contentScrollMove", Q_ARG(int, 0));
        const int columns = ctl->property("columns").toInt();
        const int page = int(grid->height() / rowHeight);
        QVERIFY(page >= 1);
        w.key(Qt::Key_PageDown);
        QTRY_COMPARE(ctl->property("contentIndex").toInt(), page * columns);
        w.key(Qt::Key_PageUp);
        QTRY_COMPARE(ctl->property("contentIndex").toInt(), 0);

        const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        QTest::qWait(300); // posters arrive from the devserver
        w.waitForFrame();
        QVERIFY(w.window->grabWindow().save(folder + QStringLiteral("/movies-big-catalogue.png")));
    }

    // Letters typed while the categories have the keyboard jump to the first
    // category whose name starts with them.
    void lettersJumpInCategories()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QObject *ctl = openMovies(w);
        QVERIFY(ctl);
        ctl->setProperty("categoryFocused", true);
        QTRY_COMPARE(ctl->property("categoryFocused").toBool(), true);
        // The last category's name: typing its first letters reaches it.
        const int count = w.find(QStringLiteral("categoryList"))->property("count").toInt();
        QVERIFY(count > 4);
        QVariantMap last;
        QMetaObject::invokeMethod(ctl, "categoryAt", Q_RETURN_ARG(QVariantMap, last), Q_ARG(int, count - 1));
        const QString title = last.value(QStringLiteral("title")).toString();
        QVERIFY(!title.isEmpty());
        QString typed;
        for (const QChar c : title) {
            if (!c.isLetterOrNumber() || typed.size() == 3)
                break;
            typed += c.toLower();
        }
        QVERIFY(!typed.isEmpty());
        int expected = -1;
        for (int row = 0; row < count && expected < 0; ++row) {
            QVariantMap c;
            QMetaObject::invokeMethod(ctl, "categoryAt", Q_RETURN_ARG(QVariantMap, c), Q_ARG(int, row));
            if (c.value(QStringLiteral("title")).toString().startsWith(typed, Qt::CaseInsensitive))
                expected = row;
        }
        QVERIFY(expected > 0);
        w.type(typed);
        QTRY_COMPARE(ctl->property("categoryIndex").toInt(), expected);
        // The chosen row is drawn inside the list.
        auto *list = w.find(QStringLiteral("categoryList"));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = w.find(QStringLiteral("category%1").arg(expected))) && row->isVisible());
        QTRY_VERIFY(sceneRect(list).intersects(sceneRect(row)));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestLongLists test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_long_lists.moc"
