#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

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
// tokens come back at the policy's rate up to its burst. Thread-safe; keys
// whose bucket has filled up again are forgotten, so memory follows the
// clients active within the last burst/rate seconds.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit RateLimiter(RatePolicy policy = {}, Now now = Clock::now, std::size_t maxKeys = 200000);

    // 0 when the key may go ahead (its token is taken), else the whole
    // seconds until it may try again.
    std::chrono::seconds take(const std::string &key);

    const RatePolicy &policy() const { return m_policy; }

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point at{};
    };

    double refilled(const Bucket &b, Clock::time_point now) const;
    void prune(Clock::time_point now);

    RatePolicy m_policy;
    Now m_now;
    std::size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace service
