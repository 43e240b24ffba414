#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/json_value.h"

struct CategoryModel;
using CategoryPtr = std::shared_ptr<CategoryModel>;
using CategoryList = QList<CategoryPtr>;

// One category of the live, movie or series section, real or virtual.
struct CategoryModel {
    QString id;    // "id": text, required ("all", "recent", ... for virtual ones)
    QString title; // "title": text form, default "Unknown", non-empty

    // Throws ModelError.
    static CategoryPtr fromJson(const LooseMap &map);
    static CategoryPtr fromJson(const QVariantMap &map);
    static CategoryPtr fromJson(const QJsonObject &map);

    // Virtual categories and M3U groups are built directly.
    static CategoryPtr create(const QString &id, const QString &title);
};
