/*
 * Keeps the screen stack as a list of entries, newest last. Every change sends a detailed signal
 * for the StackView, then stackChanged, then one closed for each removed entry. Keys come from a
 * counter that only grows, so isOpen and close can tell whether a given entry is still present.
 */
#include "shared/navigation/navigator.h"

#include "logger_setup.h"

Navigator &Navigator::instance()
{
    static Navigator *navigator = [] {
        auto *n = new Navigator; // lives for the whole run
        // One line per change of the screen stack: where the program is.
        QObject::connect(n, &Navigator::stackChanged, n, [n] {
            vlog::Logger::get(QStringLiteral("Navigator")).info(n->screens().join(QStringLiteral(" > ")));
        });
        return n;
    }();
    return *navigator;
}

QStringList Navigator::screens() const
{
    QStringList names;
    for (const auto &e : m_stack)
        names << e.screen;
    return names;
}

bool Navigator::isOpen(int key) const
{
    for (const auto &e : m_stack)
        if (e.key == key)
            return true;
    return false;
}

Navigator::Entry Navigator::makeEntry(const QString &screen, const QVariantMap &args)
{
    // Pre-incrementing makes the first key 1, which leaves 0 for currentKey on an empty stack.
    return {screen, args, ++m_lastKey};
}

void Navigator::tellClosed(const QList<Entry> &gone)
{
    // Newest first, as they would have been popped one by one.
    for (auto it = gone.crbegin(); it != gone.crend(); ++it)
        emit closed(it->key, it->screen);
}

int Navigator::push(const QString &screen, const QVariantMap &args)
{
    m_stack.append(makeEntry(screen, args));
    emit pushed(screen, args);
    emit stackChanged();
    return m_stack.last().key;
}

bool Navigator::pop()
{
    if (m_stack.size() <= 1)
        return false;
    const Entry gone = m_stack.takeLast();
    emit popped();
    emit stackChanged();
    // closed is emitted after stackChanged, so its listeners already see the stack without the
    // gone screen, and isOpen(key) is false.
    tellClosed({gone});
    return true;
}

bool Navigator::close(int key)
{
    if (m_stack.isEmpty() || m_stack.last().key != key) {
        // Late work of a screen that is covered or gone: the top screen is not its to close.
        vlog::Logger::get(QStringLiteral("Navigator"))
            .fine(QStringLiteral("close(%1) ignored: not the top screen").arg(key));
        return false;
    }
    return pop();
}

int Navigator::replace(const QString &screen, const QVariantMap &args)
{
    // An empty stack has nothing to replace, so listeners get pushed rather than replaced.
    if (m_stack.isEmpty())
        return push(screen, args);
    const Entry gone = m_stack.last();
    m_stack.last() = makeEntry(screen, args);
    emit replaced(screen, args);
    emit stackChanged();
    tellClosed({gone});
    return m_stack.last().key;
}

int Navigator::replaceAll(const QString &screen, const QVariantMap &args)
{
    const QList<Entry> gone = m_stack;
    m_stack = {makeEntry(screen, args)};
    emit replacedAll(screen, args);
    emit stackChanged();
    // For a stack with keys 1, 2, 3 this emits closed for 3, then 2, then 1. An empty stack emits
    // none.
    tellClosed(gone);
    return m_stack.last().key;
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
    // at is the topmost match, and each pop sends its own signals. Example: Home, List, Details,
    // Player with popUntil("List") gives at = 1 and two pops. A screen already on top pops nothing
    // but still returns true.
    while (m_stack.size() > at + 1)
        pop();
    return true;
}
