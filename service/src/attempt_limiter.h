#pragma once

#include "storage.h"

#include <chrono>
#include <functional>
#include <string>

namespace service {

// Limits of AttemptLimiter (see there).
struct AttemptPolicy {
    int allowed = 5;
    std::chrono::seconds window{60};
    std::chrono::seconds firstLock{60};
    std::chrono::seconds longestLock{3600};
    std::chrono::seconds forgetAfter{24 * 3600};
};

// Counts failed attempts per key (a MAC address, a client address) and locks
// a key out once it has failed `allowed` times within `window`. Each lock-out
// lasts twice as long as the one before, from `firstLock` up to `longestLock`;
// a key left alone for `forgetAfter` starts afresh. The counts are kept in
// the store, shared by every instance of the service. Thread-safe.
class AttemptLimiter {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    using Policy = AttemptPolicy;

    explicit AttemptLimiter(Storage &store, Policy policy = {}, Now now = Clock::now);

    // Whole seconds left of the key's lock-out; 0 when it may try.
    std::chrono::seconds lockedFor(const std::string &key);
    // Records a failure; the length of the lock-out it started, else 0.
    std::chrono::seconds fail(const std::string &key);
    // A success clears the key's failures and lock-outs.
    void succeed(const std::string &key);

private:
    Storage &m_store;
    Policy m_policy;
    Now m_now;
};

} // namespace service
