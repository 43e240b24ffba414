#pragma once

#include <QCoroTask>

// Registered as an asynchronously initialised entry; holds nothing.
class AppConfig {
public:
    QCoro::Task<> init() { co_return; }
};
