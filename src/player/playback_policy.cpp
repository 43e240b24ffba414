/*
 * Keeps the display hold in step with the playing flag and turns background, minimised or hidden
 * states into pause requests.
 */
#include "player/playback_policy.h"

#include "platform/screen_saver.h"

PlaybackPolicy::PlaybackPolicy(ScreenSaverInhibitor &screenSaver, QObject *parent)
    : QObject(parent), m_screenSaver(screenSaver)
{
}

PlaybackPolicy::~PlaybackPolicy()
{
    setPlaying(false);
}

void PlaybackPolicy::setPlaying(bool playing)
{
    // Repeated calls with the same value do nothing, so acquire and release stay paired one to
    // one.
    if (playing == m_hold)
        return;
    m_hold = playing;
    if (playing)
        m_screenSaver.acquire();
    else
        m_screenSaver.release();
}

void PlaybackPolicy::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
        emit pauseRequested();
}

void PlaybackPolicy::windowVisibilityChanged(QWindow::Visibility visibility)
{
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
        emit pauseRequested();
}
