#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Owns the screen stack. Services and screens navigate only through it; the
// window's StackView follows its signals. A screen is named by its QML
// component ("HomeScreen") and carries a map of arguments.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentScreen READ currentScreen NOTIFY stackChanged)
    Q_PROPERTY(QStringList screens READ screens NOTIFY stackChanged)
public:
    struct Entry {
        QString screen;
        QVariantMap args;
    };

    static Navigator &instance();
    explicit Navigator(QObject *parent = nullptr) : QObject(parent) {}

    int depth() const { return int(m_stack.size()); }
    QString currentScreen() const { return m_stack.isEmpty() ? QString() : m_stack.last().screen; }
    QStringList screens() const;
    const QList<Entry> &stack() const { return m_stack; }
    Q_INVOKABLE QVariantMap currentArgs() const
    {
        return m_stack.isEmpty() ? QVariantMap() : m_stack.last().args;
    }

    Q_INVOKABLE void push(const QString &screen, const QVariantMap &args = {});
    // Pops the top screen; the first screen of the stack is never popped.
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void replace(const QString &screen, const QVariantMap &args = {});
    // Replaces the whole stack with one screen (Back cannot return past it).
    Q_INVOKABLE void replaceAll(const QString &screen, const QVariantMap &args = {});
    // Pops until `screen` is on top; false (and nothing popped) when absent.
    Q_INVOKABLE bool popUntil(const QString &screen);

signals:
    void stackChanged();
    // Detailed signals for the StackView.
    void pushed(const QString &screen, const QVariantMap &args);
    void popped();
    void replaced(const QString &screen, const QVariantMap &args);
    void replacedAll(const QString &screen, const QVariantMap &args);

private:
    QList<Entry> m_stack;
};
