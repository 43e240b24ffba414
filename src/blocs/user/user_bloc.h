#pragma once

#include <QString>

#include "blocs/bloc.h"
#include "models/process_status.h"

// State of the provider account of the open playlist.
struct UserState {
    UserProcessStatus status = UserProcessStatus::INIT;
    // "exp_date" as the provider sent it (Unix seconds as text); "" when never received.
    QString expireAt;

    UserState copyWith(UserProcessStatus nextStatus) const { return {nextStatus, expireAt}; }
    UserState copyWith(UserProcessStatus nextStatus, const QString &nextExpireAt) const
    {
        return {nextStatus, nextExpireAt};
    }

    bool operator==(const UserState &other) const
    {
        return status == other.status && expireAt == other.expireAt;
    }
    QString toString() const { return QStringLiteral("state is {") + expireAt + QLatin1Char('}'); }
};

// Holds the provider account's expiry date, which the home screen shows.
class UserBloc : public Bloc<UserState> {
    Q_OBJECT
    Q_PROPERTY(QString expireAt READ expireAt NOTIFY stateChanged)
public:
    explicit UserBloc(QObject *parent = nullptr);

    // Queues a UserExpiredUpdate with the provider's expiry text.
    Q_INVOKABLE void updateExpired(const QString &expireAt);

    QString expireAt() const { return state().expireAt; }

    // Pause between the two published states (tests shorten it).
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

private:
    QCoro::Task<> _onUserExpiredUpdate(QString expireAt);

    int m_settleMs = 50;
};
