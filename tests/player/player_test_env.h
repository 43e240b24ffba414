#pragma once

#include <QCoroTask>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_repository.h"
#include "player/mpv_player.h"
#include "player/video_view.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"

// The three services the player uses, registered over a temporary data folder.
namespace playertest {

struct Services {
    QTemporaryDir dir;

    Services()
    {
        qputenv("VANTIRO_DATA_DIR", dir.path().toUtf8());
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerLazySingleton<StorageRepository>([this] {
            auto s = std::make_shared<StorageRepository>();
            s->setRootFolder(dir.path());
            return s;
        });
        locator.registerLazySingleton<UtilRepository>(
            [] { return std::make_shared<UtilRepository>(getIt<StorageRepository>()); });
        locator.registerLazySingleton<PlayerRepository>([] {
            return std::make_shared<PlayerRepository>(getIt<UtilRepository>(),
                                                      getIt<StorageRepository>());
        });
        QCoro::waitFor(getIt<StorageRepository>().initCoreStorage());
    }
    ~Services() { ServiceLocator::instance().reset(); }
};

// A new window of `size` in `view` with one VideoView filling it, showing
// `player`: the view, or nullptr when the window did not come on screen.
inline VideoView *showVideo(std::unique_ptr<QQuickView> &view, MpvPlayer *player,
                            QSize size = QSize(640, 360))
{
    view = std::make_unique<QQuickView>();
    view->resize(size);
    auto *video = new VideoView(view->contentItem());
    video->setSize(QSizeF(size));
    video->setPlayer(player);
    view->show();
    return QTest::qWaitForWindowExposed(view.get()) ? video : nullptr;
}

} // namespace playertest
