/*
 * Jumps a list to the row whose title starts with the typed letters. jump() gathers single
 * keystrokes into m_typed, starting afresh after a pause longer than kPauseMs, and find() compares
 * folded titles by prefix.
 */
#include "views/app/type_ahead.h"

#include <QDateTime>

#include "blocs/list_models/section_index.h"

TypeAhead::TypeAhead(QObject *parent) : QObject(parent) {}

int TypeAhead::jump(QAbstractItemModel *model, const QString &text, int current)
{
    if (!model || text.size() != 1 || !text.at(0).isLetterOrNumber())
        return -1;
    // When set, m_clock replaces the wall clock.
    const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastKeyMs > kPauseMs)
        m_typed.clear();
    m_lastKeyMs = now;
    m_typed += text;
    // Without a "title" role nothing is matched, though the keystroke has already been recorded.
    const int role = model->roleNames().key(QByteArrayLiteral("title"), -1);
    if (role < 0)
        return -1;
    return find(model->rowCount(), [model, role](int row) {
        return model->data(model->index(row, 0), role).toString();
    }, m_typed, current);
}

int TypeAhead::find(int count, const std::function<QString(int)> &titleAt, const QString &typed,
                    int current)
{
    const QByteArray prefix = SectionIndex::fold(typed);
    if (prefix.isEmpty() || count <= 0)
        return -1;
    // Repeating one letter, such as "bb", cycles through the rows starting with b after current
    // instead of searching for "bb". With current at -1 the cycle starts at row 0.
    const bool repeated = typed.size() > 1 && typed.count(typed.at(0)) == typed.size();
    if (repeated) {
        const QByteArray letter = SectionIndex::fold(typed.left(1));
        for (int step = 1; step <= count; ++step) {
            const int row = ((current < 0 ? -1 : current) + step) % count;
            if (SectionIndex::fold(titleAt(row)).startsWith(letter))
                return row;
        }
        return -1;
    }
    // Otherwise the result is the first row from the top whose title starts with the whole typed
    // prefix.
    for (int row = 0; row < count; ++row)
        if (SectionIndex::fold(titleAt(row)).startsWith(prefix))
            return row;
    return -1;
}
