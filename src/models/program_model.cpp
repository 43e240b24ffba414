/*
 * Builds a programme guide entry from any LooseMap. The QVariantMap and QJsonObject overloads wrap
 * their map, so every source follows the same rules.
 */
#include "models/program_model.h"

namespace {
constexpr const char *kRecord = "ProgramModel";
// Used both as the default for an absent or null title and, through nonEmpty, in place of an empty
// one.
const QString kUnknown = QStringLiteral("Unknown");
} // namespace

ProgramPtr ProgramModel::fromJson(const LooseMap &map)
{
    auto record = std::make_shared<ProgramModel>();
    record->id = loose::textForm(map, kRecord, QLatin1String("id"));
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("title"), kUnknown),
                                    kUnknown);
    record->startTimestamp = loose::textForm(map, kRecord, QLatin1String("start_timestamp"));
    record->stopTimestamp = loose::textForm(map, kRecord, QLatin1String("stop_timestamp"));
    // An absent or null description throws ModelError, so the whole entry is rejected.
    record->description = loose::requiredText(map, kRecord, QLatin1String("description"));
    // Providers send the archive mark as 1 or as "1"; a missing one means 0.
    record->hasArchive = loose::textForm(map, kRecord, QLatin1String("has_archive"),
                                         QStringLiteral("0"))
        == QLatin1String("1");
    return record;
}

ProgramPtr ProgramModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

ProgramPtr ProgramModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}
