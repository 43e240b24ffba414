// Whole-process benchmark of the live section's preview, in the real window
// against a local devserver:
//   1. choosing a channel to the first frame of its stream in the preview
//      (median, min and max over the rounds; each round chooses the next
//      channel of the list);
//   2. with the devserver cutting every live stream after a few seconds: the
//      time from the drop to the first new frame, and from the reopening
//      (the server answers again at once) to that frame.
//
//   bench_live_preview [--rounds N] [--cuts N] [--cut-after S]
// Needs a display (run under xvfb-run on a machine without one).
#include <QCommandLineParser>
#include <QElapsedTimer>

#include <cstdio>

#include "blocs/content/content_bloc.h"
#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "views/channels/channels_screen_controller.h"
#include "views/contents/channel_player_controller.h"
#include "views/ui_fixture.h"

#include "bench_wait.h"

namespace {

// The live section over the devserver's demo account, in the real window.
struct LiveSection {
    uitest::Window window{QStringLiteral("HomeScreen")};
    ChannelsScreenController *channels = nullptr;
    ChannelPlayerController *player = nullptr;
    MpvPlayer *engine = nullptr;

    bool open(const testsupport::DevServer &server, const QString &store)
    {
        server.openDemoAccount();
        openPlaylist().setLiveStreamFormat(QStringLiteral("ts"));
        QCoro::waitFor(getIt<StorageRepository>().initDataStroage(store));
        auto &content = MyApp::instance()->context().read<ContentBloc>();
        content.loadContents();
        if (!bench::waitFor([&] { return content.processStatus() == ContentProcessStatus::LOADED; }, 30000))
            return false;
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "channel"}});
        QQuickItem *preview = nullptr;
        if (!bench::waitFor(
                [&] {
                    auto *holder = window.find(QStringLiteral("previewPlayer"));
                    preview = holder ? holder->property("item").value<QQuickItem *>() : nullptr;
                    return preview != nullptr;
                },
                15000))
            return false;
        QQuickItem *screen = window.find(QStringLiteral("channelsScreen"));
        channels = screen->property("controller").value<ChannelsScreenController *>();
        engine = screen->property("engine").value<MpvPlayer *>();
        player = preview->property("controller").value<ChannelPlayerController *>();
        return channels && engine && player && bench::waitFor([&] { return engine->framesRendered() > 0; }, 30000);
    }

    // Milliseconds from the moment `start` runs to the first frame drawn of
    // the file the engine loads after it; -1 when none comes.
    double toNextFileFrame(const std::function<void()> &start, QElapsedTimer *since = nullptr)
    {
        bool loaded = false;
        int framesAtLoad = 0;
        auto conn = QObject::connect(engine, &MpvPlayer::fileLoaded, engine, [&] {
            loaded = true;
            framesAtLoad = engine->framesRendered();
        });
        QElapsedTimer timer;
        timer.start();
        start();
        const bool drawn = bench::waitFor([&] { return loaded && engine->framesRendered() > framesAtLoad; }, 30000);
        QObject::disconnect(conn);
        const QElapsedTimer &from = since ? *since : timer;
        return drawn ? double(from.nsecsElapsed()) / 1e6 : -1.0;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"rounds", "channel choices", "n", "9"});
    parser.addOption({"cuts", "reconnects measured", "n", "5"});
    parser.addOption({"cut-after", "seconds before the server cuts a live stream", "s", "4"});
    parser.process(app);

    QTemporaryDir dir;
    uitest::setUpProcess(dir);
    registerPlayerQmlTypes();

    {
        testsupport::DevServer server({QStringLiteral("--demo")});
        if (!server.start()) {
            std::fprintf(stderr, "devserver: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        LiveSection live;
        if (!live.open(server, QStringLiteral("bench-choose"))) {
            std::fprintf(stderr, "the live section did not open\n");
            return 1;
        }
        const int count = live.channels->channels()->rowCount();
        std::vector<double> choose;
        for (int round = 0; round < parser.value("rounds").toInt() && count > 1; ++round) {
            const int row = (live.channels->channelIndex() + 1) % count;
            const double ms = live.toNextFileFrame([&] { live.channels->chooseChannel(row); });
            if (ms >= 0)
                choose.push_back(ms);
            else
                std::fprintf(stderr, "no frame after choosing row %d\n", row);
        }
        bench::printSpread("choose_to_first_preview_frame_ms", choose);
        Navigator::instance().pop();
        getIt<StorageRepository>().closeDataStorage(QStringLiteral("bench-choose"));
    }

    {
        testsupport::DevServer server({QStringLiteral("--demo"), QStringLiteral("--cut-live"),
                                       parser.value("cut-after")});
        if (!server.start()) {
            std::fprintf(stderr, "devserver: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        LiveSection live;
        if (!live.open(server, QStringLiteral("bench-cut"))) {
            std::fprintf(stderr, "the live section did not open\n");
            return 1;
        }
        std::vector<double> fromDrop;
        std::vector<double> fromReopen;
        for (int cut = 0; cut < parser.value("cuts").toInt(); ++cut) {
            if (!bench::waitFor([&] { return live.player->reconnecting(); }, 60000)) {
                std::fprintf(stderr, "the stream was not cut\n");
                break;
            }
            QElapsedTimer drop;
            drop.start();
            // The wait ends when the stream is opened again.
            qint64 reopenedAtNs = -1;
            auto conn = QObject::connect(live.player, &ChannelPlayerController::reconnectingChanged, live.player,
                                         [&] {
                                             if (!live.player->reconnecting() && reopenedAtNs < 0)
                                                 reopenedAtNs = drop.nsecsElapsed();
                                         });
            const double total = live.toNextFileFrame([] {}, &drop);
            QObject::disconnect(conn);
            if (total < 0 || reopenedAtNs < 0) {
                std::fprintf(stderr, "no frame after the drop\n");
                continue;
            }
            fromDrop.push_back(total);
            fromReopen.push_back(total - double(reopenedAtNs) / 1e6);
        }
        bench::printSpread("drop_to_new_frame_ms", fromDrop);
        bench::printSpread("reopen_to_new_frame_ms", fromReopen);
        getIt<StorageRepository>().closeDataStorage(QStringLiteral("bench-cut"));
    }
    return 0;
}
