#pragma once

#include <QString>

// Finding a record by its id in a list of shared records (null entries are
// passed over).

// Position of the record with `id` in `list`, or -1.
template <typename List>
qsizetype indexOfId(const List &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i) && list.at(i)->id == id)
            return i;
    return -1;
}

// The record with `id` in `list`, or null.
template <typename List>
auto findById(const List &list, const QString &id) -> typename List::value_type
{
    const qsizetype at = indexOfId(list, id);
    return at < 0 ? typename List::value_type() : list.at(at);
}
