#pragma once

#include <QObject>
#include <QTimer>

// When a live stream drops, waits and asks for it to be opened again, each
// wait twice the one before (1, 2, 4, 8, 16, then 30 s at most), for as long
// as nobody cancels it; once the stream plays again the next drop starts
// from the shortest wait. Only the live channel player uses it: a movie or
// an episode that breaks off stays stopped.
class LiveReconnect : public QObject {
    Q_OBJECT
public:
    static constexpr int maxDelaySeconds = 30;
    // Seconds to wait before attempt number `attempt` (0 for the first).
    static int delayFor(int attempt);

    explicit LiveReconnect(QObject *parent = nullptr);

    // The stream dropped (or an attempt failed): wait, then `retry`.
    void dropped();
    // The stream plays again, the channel changed or the player goes away:
    // no wait, and the next drop starts from the shortest one.
    void reset();

    bool waiting() const { return m_timer.isActive(); }
    int attempts() const { return m_attempts; }
    // The wait now under way, in seconds (0 when not waiting).
    int delaySeconds() const { return waiting() ? m_delaySeconds : 0; }
    // Tests shorten the second.
    void setSecondMs(int ms) { m_secondMs = ms; }

signals:
    void retry();
    void waitingChanged();

private:
    QTimer m_timer;
    int m_attempts = 0;
    int m_delaySeconds = 0;
    int m_secondMs = 1000;
};
