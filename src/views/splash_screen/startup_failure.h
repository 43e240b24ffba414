#pragma once

#include <QString>

#include <memory>

class QQmlApplicationEngine;

// Shows `message` in a window of its own with an Exit button and runs the
// event loop until the user closes it; gives the exit status (always 1: the
// program did not start). Without a window system it returns at once.
int showStartupFailure(const QString &message);

// The window of showStartupFailure, built but not waited for: its engine,
// whose root object is the window (none when it could not be built).
std::unique_ptr<QQmlApplicationEngine> createStartupFailureWindow(const QString &message);
