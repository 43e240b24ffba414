#pragma once

#include <QString>

// Receives every state change of every state holder.
class BlocObserver {
public:
    virtual ~BlocObserver() = default;
    virtual void onChange(const QString &blocName, const QString &currentState,
                          const QString &nextState) = 0;

    // The one observer for all state holders (none until start-up installs it).
    static void setInstance(BlocObserver *observer);
    static BlocObserver *instance();
};

// Sends each change, as text, to the logger "AppBlocObserver" at INFO.
class AppBlocObserver : public BlocObserver {
public:
    void onChange(const QString &blocName, const QString &currentState,
                  const QString &nextState) override;
};
