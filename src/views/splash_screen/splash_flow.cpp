#include "views/splash_screen/splash_flow.h"

#include <QPointer>

#include "repositories/playlist/playlist_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "views/app/my_app.h"

void SplashFlow::start()
{
    if (m_started)
        return;
    m_started = true;
    emit startedChanged();
    run();
}

QCoro::Task<> SplashFlow::run()
{
    QPointer<SplashFlow> self(this);
    co_await getIt<UtilRepository>().getDeviceId();
    if (!self)
        co_return;
    MyApp *app = MyApp::instance();
    if (!app)
        co_return;
    // Not awaited: the splash stays fully shown while the service answers.
    getIt<PlaylistRepository>().load(&app->context());
    emit loadRequested();
}
