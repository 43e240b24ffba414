#include "shared/navigation/navigator.h"

Navigator &Navigator::instance()
{
    static Navigator *navigator = new Navigator; // lives for the whole run
    return *navigator;
}

QStringList Navigator::screens() const
{
    QStringList names;
    for (const auto &e : m_stack)
        names << e.screen;
    return names;
}

void Navigator::push(const QString &screen, const QVariantMap &args)
{
    m_stack.append({screen, args});
    emit pushed(screen, args);
    emit stackChanged();
}

bool Navigator::pop()
{
    if (m_stack.size() <= 1)
        return false;
    m_stack.removeLast();
    emit popped();
    emit stackChanged();
    return true;
}

void Navigator::replace(const QString &screen, const QVariantMap &args)
{
    if (m_stack.isEmpty()) {
        push(screen, args);
        return;
    }
    m_stack.last() = {screen, args};
    emit replaced(screen, args);
    emit stackChanged();
}

void Navigator::replaceAll(const QString &screen, const QVariantMap &args)
{
    m_stack.clear();
    m_stack.append({screen, args});
    emit replacedAll(screen, args);
    emit stackChanged();
}

bool Navigator::popUntil(const QString &screen)
{
    int at = -1;
    for (int i = int(m_stack.size()) - 1; i >= 0; --i)
        if (m_stack.at(i).screen == screen) {
            at = i;
            break;
        }
    if (at < 0)
        return false;
    while (m_stack.size() > at + 1)
        pop();
    return true;
}
