// Whole-process benchmark of the player engine, in a real window:
//   1. time from opening a local file to its first rendered frame (fresh
//      engine each round; median and worst of the rounds);
//   2. CPU time (user + system, getrusage) used by N seconds of playback.
//
//   bench_player [--file PATH] [--rounds N] [--seconds S]
// Needs a display (run under xvfb-run on a machine without one).
#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "player/video_view.h"

#include "bench_wait.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto secs = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    registerPlayerQmlTypes();
    QCommandLineParser parser;
    parser.addOption({"file", "media file", "path", QStringLiteral(VANTIRO_BINARY_DIR "/media/movie.mkv")});
    parser.addOption({"rounds", "first-frame rounds", "n", "5"});
    parser.addOption({"seconds", "seconds of playback for the CPU figure", "s", "60"});
    parser.process(app);
    const QString file = parser.value("file");
    if (!QFile::exists(file)) {
        std::fprintf(stderr, "bench_player: no media at %s (run scripts/gen-media.sh build/media)\n",
                     qPrintable(file));
        return 1;
    }

    QQuickView view;
    view.resize(1280, 720);
    view.show();

    std::vector<double> firstFrameMs;
    for (int round = 0; round < parser.value("rounds").toInt(); ++round) {
        auto player = std::make_unique<MpvPlayer>();
        auto *video = new VideoView(view.contentItem());
        video->setSize(QSizeF(1280, 720));
        video->setPlayer(player.get());
        bool first = false;
        QObject::connect(player.get(), &MpvPlayer::firstFrameRendered, [&first] { first = true; });
        QElapsedTimer timer;
        timer.start();
        player->openMedia({file}, 0);
        if (!bench::waitFor([&] { return first; }, 30000)) {
            std::fprintf(stderr, "bench_player: no frame within 30 s\n");
            return 1;
        }
        firstFrameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        player->release();
        delete video;
        bench::waitFor([] { return false; }, 200); // let the render thread free the old context
    }
    bench::printSpread("open_to_first_frame_ms", firstFrameMs);

    MpvPlayer player;
    auto *video = new VideoView(view.contentItem());
    video->setSize(QSizeF(1280, 720));
    video->setPlayer(&player);
    QObject::connect(&player, &MpvPlayer::endOfFile, &player, [&player] {
        player.seek(0);
        player.play();
    });
    player.openMedia({file}, 0);
    bench::waitFor([&] { return player.framesRendered() > 0; }, 30000);
    const int seconds = parser.value("seconds").toInt();
    const double cpuBefore = cpuSeconds();
    const int framesBefore = player.framesRendered();
    QElapsedTimer wall;
    wall.start();
    bench::waitFor([&] { return wall.elapsed() >= seconds * 1000; }, seconds * 1000 + 5000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wallSecs = double(wall.elapsed()) / 1000.0;
    std::printf("playback_cpu_s=%.2f wall_s=%.1f cpu_percent_of_one_core=%.1f frames_drawn=%d\n", cpu,
                wallSecs, 100.0 * cpu / wallSecs, player.framesRendered() - framesBefore);
    player.release();
    return 0;
}
