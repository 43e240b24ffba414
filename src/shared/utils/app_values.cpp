#include "shared/utils/app_values.h"

AppValues &AppValues::instance()
{
    static AppValues values;
    return values;
}

OpenPlaylistValues &OpenPlaylistValues::instance()
{
    static OpenPlaylistValues values;
    return values;
}
