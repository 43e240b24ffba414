#pragma once

#include <QCoroTask>

// Registers every long-lived service (each created on first request) and
// completes when the asynchronously initialised entries are ready.
QCoro::Task<> setUpServices();
