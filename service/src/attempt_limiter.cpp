#include "attempt_limiter.h"

#include <algorithm>

namespace service {

using namespace std::chrono;

AttemptLimiter::AttemptLimiter(Policy policy, Now now) : m_policy(policy), m_now(std::move(now)) {}

seconds AttemptLimiter::lockedFor(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return seconds(0);
    const auto now = m_now();
    if (now >= it->second.lockedUntil)
        return seconds(0);
    return ceil<seconds>(it->second.lockedUntil - now);
}

seconds AttemptLimiter::fail(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    const auto now = m_now();
    if (m_entries.size() >= m_policy.maxKeys && !m_entries.count(key))
        prune(now);
    Entry &e = m_entries[key];
    if (e.lockOuts > 0 && now - e.lastActivity >= m_policy.forgetAfter)
        e = Entry{};
    e.lastActivity = now;
    std::erase_if(e.failures, [&](Clock::time_point t) { return now - t >= m_policy.window; });
    e.failures.push_back(now);
    if (static_cast<int>(e.failures.size()) < m_policy.allowed)
        return seconds(0);
    e.failures.clear();
    seconds length = m_policy.firstLock;
    for (int i = 0; i < e.lockOuts && length < m_policy.longestLock; ++i)
        length *= 2;
    length = std::min(length, m_policy.longestLock);
    ++e.lockOuts;
    e.lockedUntil = now + length;
    return length;
}

void AttemptLimiter::succeed(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

void AttemptLimiter::prune(Clock::time_point now)
{
    std::erase_if(m_entries, [&](const auto &kv) {
        return now >= kv.second.lockedUntil && now - kv.second.lastActivity >= m_policy.forgetAfter;
    });
    if (m_entries.size() < m_policy.maxKeys)
        return;
    // Still full: forget the half left alone longest (locked keys last).
    std::vector<std::pair<Clock::time_point, std::string>> order;
    order.reserve(m_entries.size());
    for (const auto &[key, e] : m_entries)
        order.emplace_back(std::max(e.lastActivity, e.lockedUntil), key);
    std::nth_element(order.begin(), order.begin() + static_cast<long>(order.size() / 2), order.end());
    for (std::size_t i = 0; i < order.size() / 2; ++i)
        m_entries.erase(order[i].second);
}

} // namespace service
