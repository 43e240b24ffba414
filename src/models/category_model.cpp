/*
 * Builds categories from provider maps through one LooseMap reader, which the other fromJson
 * overloads forward to, and builds virtual ones directly with create.
 */
#include "models/category_model.h"

namespace {
constexpr const char *kRecord = "CategoryModel";
const QString kUnknown = QStringLiteral("Unknown");
} // namespace

CategoryPtr CategoryModel::fromJson(const LooseMap &map)
{
    auto record = std::make_shared<CategoryModel>();
    // A missing, null or numeric id throws ModelError, so the category is rejected.
    record->id = loose::requiredText(map, kRecord, QLatin1String("id"));
    // Both an absent title and an empty one end as "Unknown".
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("title"), kUnknown),
                                    kUnknown);
    return record;
}

CategoryPtr CategoryModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

CategoryPtr CategoryModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

// Takes the values as given: neither the "Unknown" default nor the non-empty rule applies here.
CategoryPtr CategoryModel::create(const QString &id, const QString &title)
{
    auto record = std::make_shared<CategoryModel>();
    record->id = id;
    record->title = title;
    return record;
}
