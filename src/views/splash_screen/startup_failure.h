#pragma once

#include <QString>

// Shows `message` in a window of its own with an Exit button and runs the
// event loop until the user closes it; gives the exit status (always 1: the
// program did not start). Without a window system it returns at once.
int showStartupFailure(const QString &message);
