#include "blocs/bloc.h"

#include <QTimer>

#include "logger_setup.h"

BlocBase::BlocBase(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

void BlocBase::enqueue(std::function<QCoro::Task<>()> handler)
{
    ++m_pending;
    QTimer::singleShot(0, this, [this, handler = std::move(handler)]() mutable {
        run(std::move(handler));
    });
}

QCoro::Task<> BlocBase::run(std::function<QCoro::Task<>()> handler)
{
    // The handler (and whatever it captured) must outlive its awaits, so this
    // frame keeps it.
    const QPointer<BlocBase> self(this);
    try {
        co_await handler();
    } catch (const std::exception &e) {
        vlog::Logger::get(m_name).warning(QStringLiteral("handler failed: %1").arg(e.what()));
    }
    if (!self)
        co_return;
    if (--m_pending == 0)
        emit idle();
}
