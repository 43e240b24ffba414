#include "blocs/bloc_context.h"

BlocContext::BlocContext(QObject *parent) : QObject(parent) {}

BlocContext::~BlocContext()
{
    // Later holders may use earlier ones while they go, so they go first.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
        delete it->data();
    m_created.clear();
    m_holders.clear();
}

BlocContext *BlocContext::of(const QObject *holder)
{
    for (QObject *p = holder ? holder->parent() : nullptr; p; p = p->parent())
        if (auto *context = qobject_cast<BlocContext *>(p))
            return context;
    return nullptr;
}
