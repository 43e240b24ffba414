#include "shared/utils/notices.h"

Notices &Notices::instance()
{
    static Notices *notices = new Notices; // lives for the whole run
    return *notices;
}
