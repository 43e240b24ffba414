#include "session_store.h"

#include "secure_random.h"

#include <algorithm>
#include <vector>

namespace service {

SessionStore::SessionStore(Policy policy, Now now) : m_policy(policy), m_now(std::move(now)) {}

bool SessionStore::expired(const Entry &e, Clock::time_point now) const
{
    return now - e.lastUsed >= m_policy.idle || now - e.created >= m_policy.lifetime;
}

std::string SessionStore::create(long long deviceRow, const std::string &macAddress)
{
    std::string token = randomToken(32);
    Entry entry{Session{deviceRow, macAddress, randomToken(32)}, {}, {}};
    std::lock_guard lock(m_mutex);
    const auto now = m_now();
    entry.created = entry.lastUsed = now;
    if (m_sessions.size() >= m_policy.maxSessions) {
        std::erase_if(m_sessions, [&](const auto &kv) { return expired(kv.second, now); });
        if (m_sessions.size() >= m_policy.maxSessions) {
            const auto oldest = std::min_element(m_sessions.begin(), m_sessions.end(), [](const auto &a, const auto &b) {
                return a.second.lastUsed < b.second.lastUsed;
            });
            m_sessions.erase(oldest);
        }
    }
    m_sessions.emplace(token, std::move(entry));
    return token;
}

std::optional<SessionStore::Session> SessionStore::find(const std::string &token)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    const auto now = m_now();
    if (expired(it->second, now)) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->second.lastUsed = now;
    return it->second.session;
}

void SessionStore::remove(const std::string &token)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(token);
}

} // namespace service
