#pragma once

#include "storage.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace service {

// Limits of SessionStore (see there).
struct SessionPolicy {
    std::chrono::seconds idle{30 * 60};
    std::chrono::seconds lifetime{12 * 3600};
};

// Signed-in visitors of the web site. A session is known by an unguessable
// token (kept in a cookie); its form token is derived from it. It ends when
// it has not been used for `idle`, `lifetime` after sign-in, or at sign-out.
// Sessions are kept in the store under a hash of the token (the token itself
// is stored nowhere), so every instance of the service knows them and a
// restart signs nobody out. Thread-safe.
class SessionStore {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    using Policy = SessionPolicy;

    struct Session {
        long long deviceRow = 0;
        std::string macAddress;
        std::string formToken;
    };

    explicit SessionStore(Storage &store, Policy policy = {}, Now now = Clock::now);

    // A new session for the device; its token (empty when it could not be stored).
    std::string create(long long deviceRow, const std::string &macAddress);
    // The live session of a token (its idle time restarts), else nothing.
    std::optional<Session> find(const std::string &token);
    void remove(const std::string &token);

    const Policy &policy() const { return m_policy; }

private:
    Storage &m_store;
    Policy m_policy;
    Now m_now;
};

} // namespace service
