#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "models/json_value.h"

#include <memory>
#include <stdexcept>

// One playlist of the device, as the device service describes it.
struct PlayListModel {
    QString id;
    QString url;
    QString title;
    bool isProtected = false;

    // "id" in its text form, "name" ("Unknown" when absent or empty), and
    // "is_protected" whose text form "1" marks the playlist protected.
    // Throws PlayListModelError when "url" is missing or not a text.
    static std::shared_ptr<PlayListModel> fromJson(const QVariantMap &json);
    static std::shared_ptr<PlayListModel> fromJson(const QJsonObject &json);
};

using PlayListModelPtr = std::shared_ptr<PlayListModel>;
using PlayListList = QList<PlayListModelPtr>;

// Thrown when an entry is not a playlist (no text "url"); a value of a wrong
// kind elsewhere throws ModelError.
class PlayListModelError : public ModelError {
public:
    using ModelError::ModelError;
};
