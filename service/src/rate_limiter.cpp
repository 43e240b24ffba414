#include "rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace service {

using namespace std::chrono;

bool parseRatePolicy(const std::string &text, RatePolicy *out)
{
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
    if (rate.empty() || *end != '\0' || !(r > 0) || r > 1e6)
        return false;
    const double b = std::strtod(burst.c_str(), &end);
    if (burst.empty() || *end != '\0' || !(b >= 1) || b > 1e6)
        return false;
    *out = RatePolicy{r, std::floor(b)};
    return true;
}

RateLimiter::RateLimiter(RatePolicy policy, Now now, std::size_t maxKeys)
    : m_policy(policy), m_now(std::move(now)), m_maxKeys(maxKeys)
{
}

double RateLimiter::refilled(const Bucket &b, Clock::time_point now) const
{
    const double elapsed = duration<double>(now - b.at).count();
    return std::min(m_policy.burst, b.tokens + std::max(0.0, elapsed) * m_policy.perSecond);
}

seconds RateLimiter::take(const std::string &key)
{
    if (!m_policy.limited())
        return seconds(0);
    std::lock_guard lock(m_mutex);
    const auto now = m_now();
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_maxKeys)
            prune(now);
        it = m_buckets.emplace(key, Bucket{m_policy.burst, now}).first;
    }
    Bucket &b = it->second;
    b.tokens = refilled(b, now);
    b.at = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return seconds(0);
    }
    return seconds(std::max(1LL, static_cast<long long>(std::ceil((1 - b.tokens) / m_policy.perSecond))));
}

void RateLimiter::prune(Clock::time_point now)
{
    // A full bucket is the same as none.
    std::erase_if(m_buckets, [&](const auto &kv) { return refilled(kv.second, now) >= m_policy.burst; });
    if (m_buckets.size() < m_maxKeys)
        return;
    // Still full: forget the half idle longest (they are refilled furthest).
    std::vector<std::pair<Clock::time_point, std::string>> order;
    order.reserve(m_buckets.size());
    for (const auto &[key, b] : m_buckets)
        order.emplace_back(b.at, key);
    std::nth_element(order.begin(), order.begin() + static_cast<long>(order.size() / 2), order.end());
    for (std::size_t i = 0; i < order.size() / 2; ++i)
        m_buckets.erase(order[i].second);
}

} // namespace service
