/*
 * Queues changes to the provider account state. An expiry update publishes twice: first
 * EXPIRE_UPDATE with the old expiry, then, after a settle pause, EXPIRE_UPDATED with the new text.
 * A login report sets problem and account together in one LOGIN_CHECKED state. textOf turns a
 * problem into the text the user sees.
 */
#include "blocs/user/user_bloc.h"

#include <QCoroTimer>
#include <QPointer>

#include "repositories/util/util_repository.h"

UserBloc::UserBloc(QObject *parent) : Bloc(QStringLiteral("UserBloc"), UserState{}, parent) {}

void UserBloc::updateExpired(const QString &expireAt)
{
    enqueue([this, expireAt]() { return _onUserExpiredUpdate(expireAt); });
}

void UserBloc::reportLogin(AccountProblem problem, const AccountDetails &account)
{
    enqueue([this, problem, account]() -> QCoro::Task<> {
        // copyWith keeps expireAt, so a login report leaves the expiry unchanged.
        UserState next = state().copyWith(UserProcessStatus::LOGIN_CHECKED);
        next.problem = problem;
        next.account = account;
        publish(next);
        co_return;
    });
}

QString UserBloc::textOf(AccountProblem problem)
{
    switch (problem) {
    // An empty text makes problemText empty after a good login.
    case AccountProblem::none: return {};
    case AccountProblem::refused:
        return UtilRepository::getText(QStringLiteral("provider_refused"),
                                       QStringLiteral("The provider refused the login"));
    case AccountProblem::unreachable:
        return UtilRepository::getText(QStringLiteral("provider_unreachable"),
                                       QStringLiteral("The provider is not reachable"));
    case AccountProblem::expired:
        return UtilRepository::getText(QStringLiteral("provider_expired"),
                                       QStringLiteral("The provider account has expired"));
    }
    return {};
}

QCoro::Task<> UserBloc::_onUserExpiredUpdate(QString expireAt)
{
    const QPointer<UserBloc> self(this);
    // This first state keeps the old expiry; only the status changes.
    publish(state().copyWith(UserProcessStatus::EXPIRE_UPDATE));
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
    // The holder may be destroyed during the pause (50 ms unless changed), so it is checked before
    // the second publish.
    if (!self)
        co_return;
    publish(state().copyWith(UserProcessStatus::EXPIRE_UPDATED, expireAt));
}
