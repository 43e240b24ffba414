/*
 * Runs the splash screen's start-up attempt as a coroutine and repeats it after failures. start()
 * runs it once per object, retry() runs it at once unless an attempt is under way, and the
 * single-shot timer runs it after a pause that doubles with each failure. Each attempt waits for
 * the device id, asks OpeningFlow to load, and turns the outcome into a message. ok and offline
 * give no message, so no retry is scheduled for them.
 */
#include "views/splash_screen/splash_flow.h"

#include <QPointer>

#include <algorithm>

#include "blocs/bloc_context.h"
#include "blocs/playlist/opening_flow.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "views/app/my_app.h"

namespace {

// Shared by every SplashFlow object; setFirstRetryDelayMs changes it for all of them.
int g_firstRetryDelayMs = 2000;
constexpr int kLongestRetryDelayMs = 60000;

QString messageFor(ServiceOutcome outcome)
{
    switch (outcome) {
    case ServiceOutcome::unreachable:
        return UtilRepository::getText(
            QStringLiteral("service_unreachable"),
            QStringLiteral("The device service cannot be reached. Check the network "
                           "connection; the player keeps trying."));
    case ServiceOutcome::notUnderstood:
        return UtilRepository::getText(
            QStringLiteral("service_not_understood"),
            QStringLiteral("The device service's answer was not understood. The player "
                           "keeps trying."));
    case ServiceOutcome::notOpened:
        return UtilRepository::getText(
            QStringLiteral("playlist_not_opened"),
            QStringLiteral("The playlist could not be opened. The player keeps trying."));
    case ServiceOutcome::ok:
    case ServiceOutcome::offline:
        break;
    }
    return {};
}

} // namespace

SplashFlow::SplashFlow(QObject *parent) : QObject(parent)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { run(); });
}

void SplashFlow::setFirstRetryDelayMs(int ms)
{
    g_firstRetryDelayMs = ms;
}

void SplashFlow::start()
{
    if (m_started)
        return;
    m_started = true;
    emit startedChanged();
    run();
}

void SplashFlow::retry()
{
    if (!m_started || m_busy)
        return;
    m_retryTimer.stop();
    run();
}

void SplashFlow::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

QCoro::Task<> SplashFlow::run()
{
    // The object can be destroyed while the coroutine is suspended. The QPointer then turns null,
    // and the code checks it after each co_await before touching any member.
    QPointer<SplashFlow> self(this);
    setBusy(true);
    co_await getIt<UtilRepository>().getDeviceId();
    if (!self)
        co_return;
    MyApp *app = MyApp::instance();
    // Without an app instance the attempt ends with no message and no scheduled retry.
    if (!app)
        co_return;
    emit loadRequested();
    QCoro::Task<ServiceOutcome> loading = app->context().read<OpeningFlow>().load();
    const ServiceOutcome outcome = co_await loading;
    // The home screen has replaced the splash screen by now when all went well.
    if (!self)
        co_return;
    setBusy(false);
    const QString message = messageFor(outcome);
    if (message.isEmpty())
        co_return;
    ++m_failures;
    m_message = message;
    emit messageChanged();
    // The delay is the first delay shifted left by failures − 1, with the shift capped at 10, and
    // then capped at a minute. With 2000 ms, failures 1, 2 and 3 wait 2000, 4000 and 8000 ms, and
    // the sixth (64000) waits 60000.
    const int shift = std::min(m_failures - 1, 10);
    m_retryTimer.start(std::min(g_firstRetryDelayMs << shift, kLongestRetryDelayMs));
}
