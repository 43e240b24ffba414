// Without OpenGL the video is drawn by libmpv's software renderer.
#include <QCoroTask>
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>

#include "player/mpv_player.h"
#include "player/video_view.h"
#include "player_test_env.h"
#include "player_test_media.h"

// A single test that exercises the software scene-graph path end to end.
class TestMpvSoftware : public QObject {
    Q_OBJECT
private slots:
    void softwareSceneGraphShowsVideo()
    {
        playertest::Services services;
        MpvPlayer player;
        QQuickView view;
        view.resize(320, 180);
        // The view owns the VideoView through its content item.
        auto *video = new VideoView(view.contentItem());
        video->setSize(QSizeF(320, 180));
        video->setPlayer(&player);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // With the software graphics API set in main, the VideoView reports the "software"
        // renderer.
        QCOMPARE(video->renderer(), QStringLiteral("software"));
        QVERIFY(QCoro::waitFor(player.open({playertest::shortClip()}, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(player.framesRendered() > 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1.0, 15000);
        const QImage shot = view.grabWindow();
        // Samples a grid every 20 px from offset 10, which is 16 × 9 = 144 points at 320×180. More
        // than 10 of them must have saturation above 60.
        int coloured = 0;
        for (int x = 10; x < shot.width(); x += 20)
            for (int y = 10; y < shot.height(); y += 20)
                if (shot.pixelColor(x, y).saturation() > 60)
                    ++coloured;
        QVERIFY2(coloured > 10, qPrintable(QString::number(coloured)));
    }
};

int main(int argc, char *argv[])
{
    // Set before the application and any window exist, which is why the test has its own main
    // instead of QTEST_MAIN.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestMpvSoftware test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpv_software.moc"
