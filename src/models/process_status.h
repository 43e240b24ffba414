#pragma once

#include <QObject>
#include <QString>

// Statuses of the state holders. Values are compared by identity only; the
// printable form ("ContentProcessStatus.LOADED") is for diagnostic output.
// They reach QML as enumerations (`ProcessStatus.LOADING`), never as text.
namespace ProcessStatuses {
Q_NAMESPACE

enum class ContentProcessStatus {
    INIT,
    LOADING,
    LOADED,
    FAILED,
    SEARCH,
    SEARCHED,
    LIKE,
    LIKED,
    WATCH,
    WATCHED,
    CLEAR,
    CLEARED,
    SELECTED_CATEGORY,
    SELECTED_CONTENT,
    SELECT_PROGRAM,
    SELECTED_PROGRAM,
    UPDATE_PROGRAMS,
    UPDATED_PROGRAMS,
};

enum class EpisodsProcessStatus {
    INIT,
    LOADING,
    LOADED,
    FAILED,
    SEARCH,
    LIKE,
    LIKED,
    WATCH,
    WATCHED,
    SELECTED_SEASON,
    SELECTED_EPISOD,
};

enum class UserProcessStatus {
    INIT,
    EXPIRE_UPDATE,
    EXPIRE_UPDATED,
    LOGIN_CHECKED, // the outcome of the last login is known (see UserState::problem)
};

Q_ENUM_NS(ContentProcessStatus)
Q_ENUM_NS(EpisodsProcessStatus)
Q_ENUM_NS(UserProcessStatus)
} // namespace ProcessStatuses

using ProcessStatuses::ContentProcessStatus;
using ProcessStatuses::EpisodsProcessStatus;
using ProcessStatuses::UserProcessStatus;

QString toString(ContentProcessStatus status);
QString toString(EpisodsProcessStatus status);
QString toString(UserProcessStatus status);
