/*
 * Builds a row's map for QML by asking data() once for each registered role, keyed by the role's
 * name.
 */
#include "shared/utils/record_list_model.h"

QVariantMap RecordListModelBase::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= rowCount())
        return map;
    const QModelIndex at = index(row);
    const auto names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(at, it.key()));
    return map;
}
