/*
 * Keeps the single process-wide observer in a plain pointer that setInstance sets. AppBlocObserver
 * logs each change, and skips the string formatting unless INFO is loggable.
 */
#include "blocs/bloc_observer/bloc_observer.h"

#include "logger_setup.h"

namespace {
BlocObserver *g_observer = nullptr;
}

void BlocObserver::setInstance(BlocObserver *observer) { g_observer = observer; }
BlocObserver *BlocObserver::instance() { return g_observer; }

void AppBlocObserver::onChange(const QString &blocName, const QString &currentState,
                               const QString &nextState)
{
    const auto &logger = vlog::Logger::get(QStringLiteral("AppBlocObserver"));
    if (!logger.isLoggable(vlog::INFO))
        return;
    logger.info(QStringLiteral("onChange -- %1, Change { currentState: %2, nextState: %3 }")
                    .arg(blocName, currentState, nextState));
}
