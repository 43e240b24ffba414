#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace service {

// Limits of SessionStore (see there).
struct SessionPolicy {
    std::chrono::seconds idle{30 * 60};
    std::chrono::seconds lifetime{12 * 3600};
    std::size_t maxSessions = 20000; // beyond it the least recently used end
};

// Signed-in visitors of the web site. A session is known by an unguessable
// token (kept in a cookie) and carries its own form token; it ends when it
// has not been used for `idle`, `lifetime` after sign-in, or at sign-out.
// Sessions live in memory: a restart signs everybody out. Thread-safe.
class SessionStore {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    using Policy = SessionPolicy;

    struct Session {
        long long deviceRow = 0;
        std::string macAddress;
        std::string formToken;
    };

    explicit SessionStore(Policy policy = {}, Now now = Clock::now);

    // A new session for the device; its token.
    std::string create(long long deviceRow, const std::string &macAddress);
    // The live session of a token (its idle time restarts), else nothing.
    std::optional<Session> find(const std::string &token);
    void remove(const std::string &token);

    const Policy &policy() const { return m_policy; }

private:
    struct Entry {
        Session session;
        Clock::time_point created;
        Clock::time_point lastUsed;
    };
    bool expired(const Entry &e, Clock::time_point now) const;

    Policy m_policy;
    Now m_now;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_sessions;
};

} // namespace service
