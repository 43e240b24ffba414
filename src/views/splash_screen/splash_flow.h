#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QCoroTask>

// The start-up flow the splash screen runs when it is created: obtain the
// device identity, then ask the device service for the device's data (not
// waited for). The answer opens a playlist, which later replaces the whole
// stack with the home screen; a failing service leaves the splash on screen.
class SplashFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    explicit SplashFlow(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void start();
    bool started() const { return m_started; }

signals:
    void startedChanged();
    // The device service call has been sent.
    void loadRequested();

private:
    QCoro::Task<> run();
    bool m_started = false;
};
