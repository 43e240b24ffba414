#pragma once

#include "storage.h"

#include <chrono>
#include <functional>
#include <string>

namespace service {

// How fast one key may go: `perSecond` requests on average, up to `burst`
// at once. A rate of 0 means no limit.
struct RatePolicy {
    double perSecond = 0;
    double burst = 0;
    bool limited() const { return perSecond > 0; }
};

// Reads "RATE,BURST" (e.g. "5,20") or "off"; false for anything else.
bool parseRatePolicy(const std::string &text, RatePolicy *out);

// A token bucket per key (a client address): each request takes a token,
// tokens come back at the policy's rate up to its burst. The buckets are
// kept in the store, so every instance of the service counts the same
// requests; a bucket that has filled up again is the same as none and is
// dropped. Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    // `name` tells this limiter's buckets apart from others' in the store.
    RateLimiter(Storage &store, std::string name, RatePolicy policy = {}, Now now = Clock::now);

    // 0 when the key may go ahead (its token is taken), else the whole
    // seconds until it may try again. A store that cannot keep the count
    // lets the request go.
    std::chrono::seconds take(const std::string &key);

    const RatePolicy &policy() const { return m_policy; }

private:
    Storage &m_store;
    std::string m_kind;
    RatePolicy m_policy;
    Now m_now;
};

// Milliseconds since the epoch of a point of the system clock.
inline long long epochMs(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace service
