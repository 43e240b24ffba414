/*
 * Spaces reconnect attempts: dropped() arms a single-shot timer for delayFor(attempts) seconds,
 * its timeout counts the attempt and emits retry, and reset() stops it and zeroes the count.
 */
#include "views/contents/live_reconnect.h"

#include <algorithm>

int LiveReconnect::delayFor(int attempt)
{
    // Attempt 3 waits 1 << 3 = 8 s; from attempt 5 on the shift is skipped and 30 s used.
    return attempt >= 5 ? maxDelaySeconds : std::min(maxDelaySeconds, 1 << std::max(attempt, 0));
}

LiveReconnect::LiveReconnect(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_attempts;
        emit waitingChanged();
        emit retry();
    });
}

void LiveReconnect::dropped()
{
    if (m_timer.isActive())
        return; // the error and the end of the same drop arrive both
    m_delaySeconds = delayFor(m_attempts);
    m_timer.start(m_delaySeconds * m_secondMs);
    emit waitingChanged();
}

void LiveReconnect::reset()
{
    const bool wasWaiting = m_timer.isActive();
    m_timer.stop();
    m_attempts = 0;
    if (wasWaiting)
        emit waitingChanged();
}
