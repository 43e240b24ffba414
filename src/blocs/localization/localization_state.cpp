/*
 * Gives readable names for the localization status and state, used by the status property and in
 * text output.
 */
#include "blocs/localization/localization_state.h"

QString localizationProcessStatusName(LocalizationProcessStatus status)
{
    switch (status) {
    case LocalizationProcessStatus::INIT: return QStringLiteral("INIT");
    case LocalizationProcessStatus::SELECT: return QStringLiteral("SELECT");
    case LocalizationProcessStatus::SELECTED: return QStringLiteral("SELECTED");
    }
    // A value outside the three enumerators gets an empty name.
    return {};
}

QString LocalizationState::toString() const
{
    return QStringLiteral("state is {%1} |||| {%2}")
        .arg(localizationProcessStatusName(status), selectedCode);
}
