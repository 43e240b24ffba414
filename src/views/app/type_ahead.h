#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <functional>

// Jumping in a long list by typing the beginning of a title, as in file
// managers: letters typed within a second of each other make one prefix; the
// list jumps to the first title starting with it (accents and case ignored).
// Typing the same letter again moves on to the next title with that letter.
class TypeAhead : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TypeAhead(QObject *parent = nullptr);

    // Adds `text` (what one key press typed) to the prefix and gives the row
    // of `model` (its "title" role) to jump to, counting from `current`; -1
    // when the text is not a letter or digit, or no title starts that way.
    Q_INVOKABLE int jump(QAbstractItemModel *model, const QString &text, int current);

    // The row among `count` titles: the first whose folded title starts with
    // `typed` (folded); when `typed` is one letter repeated, the next one
    // after `current` starting with that letter, round to the start.
    static int find(int count, const std::function<QString(int)> &titleAt, const QString &typed,
                    int current);

    // Longest pause between the keys of one prefix.
    static constexpr qint64 kPauseMs = 1000;
    // Tests hand in their own clock (milliseconds).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    QString m_typed;
    qint64 m_lastKeyMs = 0;
    std::function<qint64()> m_clock;
};
