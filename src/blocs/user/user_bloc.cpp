#include "blocs/user/user_bloc.h"

#include <QCoroTimer>
#include <QPointer>

UserBloc::UserBloc(QObject *parent) : Bloc(QStringLiteral("UserBloc"), UserState{}, parent) {}

void UserBloc::updateExpired(const QString &expireAt)
{
    enqueue([this, expireAt]() { return _onUserExpiredUpdate(expireAt); });
}

QCoro::Task<> UserBloc::_onUserExpiredUpdate(QString expireAt)
{
    const QPointer<UserBloc> self(this);
    publish(state().copyWith(UserProcessStatus::EXPIRE_UPDATE));
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
    if (!self)
        co_return;
    publish(state().copyWith(UserProcessStatus::EXPIRE_UPDATED, expireAt));
}
