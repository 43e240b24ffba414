/*
 * Names theme statuses and describes a theme state on one line as its status name and background
 * picture.
 */
#include "blocs/theme/theme_state.h"

QString themeProcessStatusName(ThemeProcessStatus status)
{
    switch (status) {
    case ThemeProcessStatus::INIT: return QStringLiteral("INIT");
    }
    return {};
}

QString ThemeState::toString() const
{
    return QStringLiteral("state is {%1} |||| {%2}")
        .arg(themeProcessStatusName(status), backgroundImage);
}
