#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Owns the screen stack. Services and screens navigate only through it; the
// window's StackView follows its signals. A screen is named by its QML
// component ("HomeScreen") and carries a map of arguments.
//
// Every entry gets a key that is never reused. A screen that opens another one
// keeps the key `push` gives back and learns from `closed` when that screen has
// gone (whichever way it went). A screen closes itself with `close(its key)`,
// which never pops a screen opened above it in the meantime.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentScreen READ currentScreen NOTIFY stackChanged)
    Q_PROPERTY(int currentKey READ currentKey NOTIFY stackChanged)
    Q_PROPERTY(QStringList screens READ screens NOTIFY stackChanged)
public:
    struct Entry {
        QString screen;
        QVariantMap args;
        int key = 0;
    };

    static Navigator &instance();
    explicit Navigator(QObject *parent = nullptr) : QObject(parent) {}

    int depth() const { return int(m_stack.size()); }
    QString currentScreen() const { return m_stack.isEmpty() ? QString() : m_stack.last().screen; }
    int currentKey() const { return m_stack.isEmpty() ? 0 : m_stack.last().key; }
    QStringList screens() const;
    const QList<Entry> &stack() const { return m_stack; }
    Q_INVOKABLE QVariantMap currentArgs() const
    {
        return m_stack.isEmpty() ? QVariantMap() : m_stack.last().args;
    }
    // True while the screen of that key is on the stack.
    Q_INVOKABLE bool isOpen(int key) const;

    // Returns the new screen's key.
    Q_INVOKABLE int push(const QString &screen, const QVariantMap &args = {});
    // Pops the top screen; the first screen of the stack is never popped.
    Q_INVOKABLE bool pop();
    // Pops the screen of `key` when it is the top one; false (nothing popped)
    // when another screen stands above it or it is already gone.
    Q_INVOKABLE bool close(int key);
    Q_INVOKABLE int replace(const QString &screen, const QVariantMap &args = {});
    // Replaces the whole stack with one screen (Back cannot return past it).
    Q_INVOKABLE int replaceAll(const QString &screen, const QVariantMap &args = {});
    // Pops until `screen` is on top; false (and nothing popped) when absent.
    Q_INVOKABLE bool popUntil(const QString &screen);

signals:
    void stackChanged();
    // Detailed signals for the StackView.
    void pushed(const QString &screen, const QVariantMap &args);
    void popped();
    void replaced(const QString &screen, const QVariantMap &args);
    void replacedAll(const QString &screen, const QVariantMap &args);
    // The screen of `key` has left the stack (popped or replaced).
    void closed(int key, const QString &screen);

private:
    Entry makeEntry(const QString &screen, const QVariantMap &args);
    void tellClosed(const QList<Entry> &gone);

    QList<Entry> m_stack;
    int m_lastKey = 0;
};
