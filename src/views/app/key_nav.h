#pragma once

#include <QObject>
#include <QQmlEngine>

#include <QQuickItem>

// Moves keyboard focus among the keyboard buttons by direction (rule: keys a
// screen does not use move focus the toolkit's usual way). The candidates are
// the visible, enabled items that take focus on Tab inside the same scope: the
// nearest ancestor with a `keyNavScope: true` property (screens and dialogs),
// else the whole window.
class KeyNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit KeyNav(QObject *parent = nullptr) : QObject(parent) {}

    // Focuses the nearest keyboard button from `from` in the direction of the
    // arrow `key` (Qt.Key_Left/Right/Up/Down). Returns whether focus moved.
    Q_INVOKABLE bool move(QQuickItem *from, int key);
    // Focuses the first keyboard button (in reading order) inside `scope`.
    Q_INVOKABLE bool focusFirst(QQuickItem *scope);

    static QQuickItem *scopeOf(QQuickItem *item);
    static QList<QQuickItem *> candidates(QQuickItem *scope);
};
