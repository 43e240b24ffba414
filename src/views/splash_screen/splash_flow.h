#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QCoroTask>

// The start-up flow the splash screen runs when it is created: obtain the
// device identity, then ask the device service for the device's data. The
// answer opens a playlist, which replaces the whole stack with the home screen.
// When that fails (the service down, hanging, answering something else) the
// flow says so in `message` and tries again by itself after a growing pause;
// retry() tries at once.
class SplashFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    // What went wrong with the last try; "" while none has failed.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // A try is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit SplashFlow(QObject *parent = nullptr);

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    bool started() const { return m_started; }
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }

    // Pause before the first automatic retry; each further one doubles it,
    // up to a minute (tests shorten it).
    static void setFirstRetryDelayMs(int ms);

signals:
    void startedChanged();
    void messageChanged();
    void busyChanged();
    // The device service call has been sent.
    void loadRequested();

private:
    QCoro::Task<> run();
    void setBusy(bool busy);
    bool m_started = false;
    bool m_busy = false;
    int m_failures = 0;
    QString m_message;
    QTimer m_retryTimer;
};
