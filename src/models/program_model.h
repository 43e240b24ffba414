#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/json_value.h"

struct ProgramModel;
using ProgramPtr = std::shared_ptr<ProgramModel>;
using ProgramList = QList<ProgramPtr>;

// One entry of a channel's programme guide. Title and description stay as
// received (Base64 from the provider); screens decode them for display.
struct ProgramModel {
    QString id;             // "id": text form
    QString title;          // "title": text form, default "Unknown", non-empty
    QString startTimestamp; // "start_timestamp": text form (Unix seconds)
    QString stopTimestamp;  // "stop_timestamp": text form (Unix seconds)
    QString description;    // "description": text, required
    bool hasArchive = false; // "has_archive": text form (absent = 0) equals "1"
    // M3U guides: the programme's catchup-id, for channels whose archive is
    // addressed by it; "" otherwise.
    QString catchupId;

    // Throws ModelError.
    static ProgramPtr fromJson(const LooseMap &map);
    static ProgramPtr fromJson(const QVariantMap &map);
    static ProgramPtr fromJson(const QJsonObject &map);
};
