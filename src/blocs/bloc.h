#pragma once

#include "blocs/bloc_observer/bloc_observer.h"

#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <functional>

// Non-template part of every state holder: the change notification and the
// request queue. Requests are handled in arrival order, each by a coroutine
// handler; a handler that awaits does not hold back the next request, so the
// handlers of one holder may overlap.
class BlocBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY stateChanged)
public:
    explicit BlocBase(QString name, QObject *parent = nullptr);

    const QString &blocName() const { return m_name; }
    // Bumped on every published state; QML bindings depend on it.
    int revision() const { return m_revision; }
    // Handlers queued or still running.
    int pendingHandlers() const { return m_pending; }

signals:
    void stateChanged();
    // Emitted when the last queued or running handler has finished.
    void idle();

protected:
    // Queue a request: the handler starts on the next turn of the event loop,
    // after every request queued before it has started.
    void enqueue(std::function<QCoro::Task<>()> handler);
    void markPublished() { ++m_revision; }

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> handler);

    QString m_name;
    int m_revision = 0;
    int m_pending = 0;
};

// A state holder over an immutable State. State needs operator== over the
// fields its holder compares, and toString() for the change log.
template <typename State>
class Bloc : public BlocBase {
public:
    Bloc(QString name, State initial, QObject *parent = nullptr)
        : BlocBase(std::move(name), parent), m_state(std::move(initial))
    {
    }

    const State &state() const { return m_state; }

protected:
    // The publication rule: a state equal to the current one is dropped;
    // otherwise the observer hears of it, it becomes current, listeners are told.
    // Returns whether the state was published.
    bool publish(State next)
    {
        if (next == m_state)
            return false;
        if (auto *observer = BlocObserver::instance())
            observer->onChange(blocName(), m_state.toString(), next.toString());
        m_state = std::move(next);
        markPublished();
        emit stateChanged();
        return true;
    }

private:
    State m_state;
};
