#pragma once

#include <QString>

#include "blocs/bloc.h"
#include "models/process_status.h"
#include "repositories/playlist/playlist_repository.h"

// What went wrong with the last provider login; `none` when it went well (or
// the playlist is a plain list that needs none).
enum class AccountProblem { none, refused, unreachable, expired };

// State of the provider account of the open playlist.
struct UserState {
    UserProcessStatus status = UserProcessStatus::INIT;
    // "exp_date" as the provider sent it (Unix seconds as text); "" when never received.
    QString expireAt;
    AccountProblem problem = AccountProblem::none;
    // What the last login answer said about the account (empty for a plain list).
    AccountDetails account;

    UserState copyWith(UserProcessStatus nextStatus) const
    {
        return {nextStatus, expireAt, problem, account};
    }
    UserState copyWith(UserProcessStatus nextStatus, const QString &nextExpireAt) const
    {
        return {nextStatus, nextExpireAt, problem, account};
    }

    bool operator==(const UserState &other) const
    {
        return status == other.status && expireAt == other.expireAt && problem == other.problem
            && account == other.account;
    }
    QString toString() const { return QStringLiteral("state is {") + expireAt + QLatin1Char('}'); }
};

// Holds the provider account's expiry date, which the home screen shows, and
// the outcome of the last login, shown in its place when the login failed.
class UserBloc : public Bloc<UserState> {
    Q_OBJECT
    Q_PROPERTY(QString expireAt READ expireAt NOTIFY stateChanged)
    // "" after a good login; else what the user is told in place of the expiry.
    Q_PROPERTY(QString problemText READ problemText NOTIFY stateChanged)
    // The account as the provider's login answer described it; "" / -1 when
    // it said nothing (a plain list, a refused login).
    Q_PROPERTY(QString userName READ userName NOTIFY stateChanged)
    Q_PROPERTY(QString accountStatus READ accountStatus NOTIFY stateChanged)
    Q_PROPERTY(int activeConnections READ activeConnections NOTIFY stateChanged)
    Q_PROPERTY(int maxConnections READ maxConnections NOTIFY stateChanged)
public:
    explicit UserBloc(QObject *parent = nullptr);

    // Queues a UserExpiredUpdate with the provider's expiry text.
    Q_INVOKABLE void updateExpired(const QString &expireAt);
    // Queues the outcome of a login (none clears an earlier problem) with
    // what its answer said about the account.
    void reportLogin(AccountProblem problem, const AccountDetails &account = {});

    QString expireAt() const { return state().expireAt; }
    QString problemText() const { return textOf(state().problem); }
    QString userName() const { return state().account.userName; }
    QString accountStatus() const { return state().account.status; }
    int activeConnections() const { return state().account.activeConnections; }
    int maxConnections() const { return state().account.maxConnections; }
    static QString textOf(AccountProblem problem);

    // Pause between the two published states (tests shorten it).
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

private:
    QCoro::Task<> _onUserExpiredUpdate(QString expireAt);

    int m_settleMs = 50;
};
