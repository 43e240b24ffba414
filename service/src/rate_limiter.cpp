/*
 * Parses "RATE,BURST" policies and implements RateLimiter::take as a token bucket kept in the
 * store as a "TOKENS AT_MS" text. Each bucket is stored under the kind "rate:" plus the limiter's
 * name. It is updated through Storage::changeShared, whose callback receives the old text if there
 * is one and returns the new text together with its expiry in epoch milliseconds.
 */
#include "rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace service {

using namespace std::chrono;

bool parseRatePolicy(const std::string &text, RatePolicy *out)
{
    // "off" gives the default policy, whose zero rate makes limited() false.
    if (text == "off") {
        *out = RatePolicy{};
        return true;
    }
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string rate = text.substr(0, comma);
    const std::string burst = text.substr(comma + 1);
    char *end = nullptr;
    const double r = std::strtod(rate.c_str(), &end);
    // strtod must consume the whole part, and !(r > 0) also rejects NaN. "5,20" gives 5 per second
    // with a burst of 20, and "2,7.9" gives a burst of 7.
    if (rate.empty() || *end != '\0' || !(r > 0) || r > 1e6)
        return false;
    const double b = std::strtod(burst.c_str(), &end);
    if (burst.empty() || *end != '\0' || !(b >= 1) || b > 1e6)
        return false;
    *out = RatePolicy{r, std::floor(b)};
    return true;
}

RateLimiter::RateLimiter(Storage &store, std::string name, RatePolicy policy, Now now)
    : m_store(store), m_kind("rate:" + name), m_policy(policy), m_now(std::move(now))
{
}

seconds RateLimiter::take(const std::string &key)
{
    if (!m_policy.limited())
        return seconds(0);
    const long long now = epochMs(m_now());
    seconds wait(0);
    // A bucket is "TOKENS AT_MS"; none is a full one.
    m_store.changeShared(m_kind, key, now, [&](const std::optional<std::string> &value) -> std::optional<SharedEntry> {
        double tokens = m_policy.burst;
        if (value) {
            double stored = 0;
            long long at = 0;
            // Text that cannot be read is treated as a full bucket.
            if (std::sscanf(value->c_str(), "%lf %lld", &stored, &at) == 2)
                tokens = std::min(m_policy.burst, stored + std::max(0LL, now - at) / 1000.0 * m_policy.perSecond);
        }
        if (tokens >= 1)
            tokens -= 1;
        else
            wait = seconds(std::max(1LL, static_cast<long long>(std::ceil((1 - tokens) / m_policy.perSecond))));
        char text[64];
        std::snprintf(text, sizeof text, "%.6f %lld", tokens, now);
        // Gone once it would be full again.
        const auto refill = static_cast<long long>(std::ceil((m_policy.burst - tokens) / m_policy.perSecond * 1000));
        return SharedEntry{text, now + refill + 1};
    });
    return wait;
}

} // namespace service
