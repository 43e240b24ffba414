#pragma once

#include <QObject>
#include <QWindow>

class ScreenSaverInhibitor;

// What the desktop asks of playback, decided apart from the engine: pause
// when the program is sent to the background or its window is minimised or
// hidden (a window that stops drawing would stall the video output), and keep
// the display awake while something plays. It owns no player: the player
// tells it the state and is asked to pause through pauseRequested.
class PlaybackPolicy : public QObject {
    Q_OBJECT
public:
    explicit PlaybackPolicy(ScreenSaverInhibitor &screenSaver, QObject *parent = nullptr);
    // A hold still taken is given back.
    ~PlaybackPolicy() override;

    // Takes the display hold when playback starts, gives it back when it stops.
    void setPlaying(bool playing);
    void applicationStateChanged(Qt::ApplicationState state);
    void windowVisibilityChanged(QWindow::Visibility visibility);

    bool holdsScreen() const { return m_hold; }

signals:
    void pauseRequested();

private:
    ScreenSaverInhibitor &m_screenSaver;
    bool m_hold = false;
};
