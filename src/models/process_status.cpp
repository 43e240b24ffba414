/*
 * Gives each process status a printable form, "Enum.VALUE", for diagnostic output. A macro writes
 * one switch case per enumerator and stringifies the enum and value names, so the text matches the
 * spelling in the code. Each toString returns "Enum.?" for a value outside its cases, such as a
 * number cast into the enum.
 */
#include "models/process_status.h"

namespace {

// #Enum "." #Value joins three literals, so (ContentProcessStatus, LOADED) returns
// "ContentProcessStatus.LOADED". The anonymous namespace does not scope a macro: it stays defined
// for the rest of the file.
#define VANTIRO_STATUS_CASE(Enum, Value) \
    case Enum::Value: return QStringLiteral(#Enum "." #Value);

} // namespace

QString toString(ContentProcessStatus status)
{
    // With no default, the compiler can warn when a status is added to the enum but given no case
    // here.
    switch (status) {
        VANTIRO_STATUS_CASE(ContentProcessStatus, INIT)
        VANTIRO_STATUS_CASE(ContentProcessStatus, LOADING)
        VANTIRO_STATUS_CASE(ContentProcessStatus, LOADED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, FAILED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SEARCH)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SEARCHED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, LIKE)
        VANTIRO_STATUS_CASE(ContentProcessStatus, LIKED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, WATCH)
        VANTIRO_STATUS_CASE(ContentProcessStatus, WATCHED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, CLEAR)
        VANTIRO_STATUS_CASE(ContentProcessStatus, CLEARED)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SELECTED_CATEGORY)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SELECTED_CONTENT)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SELECT_PROGRAM)
        VANTIRO_STATUS_CASE(ContentProcessStatus, SELECTED_PROGRAM)
        VANTIRO_STATUS_CASE(ContentProcessStatus, UPDATE_PROGRAMS)
        VANTIRO_STATUS_CASE(ContentProcessStatus, UPDATED_PROGRAMS)
    }
    return QStringLiteral("ContentProcessStatus.?");
}

QString toString(EpisodsProcessStatus status)
{
    switch (status) {
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, INIT)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, LOADING)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, LOADED)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, FAILED)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, SEARCH)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, LIKE)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, LIKED)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, WATCH)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, WATCHED)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, SELECTED_SEASON)
        VANTIRO_STATUS_CASE(EpisodsProcessStatus, SELECTED_EPISOD)
    }
    return QStringLiteral("EpisodsProcessStatus.?");
}

QString toString(UserProcessStatus status)
{
    switch (status) {
        VANTIRO_STATUS_CASE(UserProcessStatus, INIT)
        VANTIRO_STATUS_CASE(UserProcessStatus, EXPIRE_UPDATE)
        VANTIRO_STATUS_CASE(UserProcessStatus, EXPIRE_UPDATED)
        VANTIRO_STATUS_CASE(UserProcessStatus, LOGIN_CHECKED)
    }
    return QStringLiteral("UserProcessStatus.?");
}
