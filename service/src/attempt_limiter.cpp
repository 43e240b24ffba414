/*
 * Keeps per-key failure counts and lock-outs as text records in the shared store under the kind
 * "attempts", so every instance using the same store sees the same counts. lockedFor only reads a
 * record. fail and succeed go through changeShared, which hands the callback the current record
 * and then writes back or deletes whatever the callback returns. Each call reads the injected
 * clock once, in epoch milliseconds, and uses that one value throughout.
 */
#include "attempt_limiter.h"

#include "rate_limiter.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace service {

using namespace std::chrono;

namespace {

constexpr const char *kKind = "attempts";

// A key's record: "LOCKED_UNTIL_MS LOCK_OUTS LAST_ACTIVITY_MS FAILURE_MS...",
// the failures within the window oldest first.
struct Entry {
    long long lockedUntil = 0;
    int lockOuts = 0;
    long long lastActivity = 0;
    std::vector<long long> failures;

    // Without a record, the result is a fresh Entry. If the stream reports badbit, the whole
    // record is dropped rather than half kept.
    static Entry parse(const std::optional<std::string> &text)
    {
        Entry e;
        if (!text)
            return e;
        std::istringstream in(*text);
        in >> e.lockedUntil >> e.lockOuts >> e.lastActivity;
        for (long long t; in >> t;)
            e.failures.push_back(t);
        return in.bad() ? Entry{} : e;
    }
    std::string text() const
    {
        std::string out = std::to_string(lockedUntil) + ' ' + std::to_string(lockOuts) + ' ' + std::to_string(lastActivity);
        for (long long t : failures)
            out += ' ' + std::to_string(t);
        return out;
    }
};

long long ms(seconds s) { return s.count() * 1000; }

} // namespace

AttemptLimiter::AttemptLimiter(Storage &store, Policy policy, Now now)
    : m_store(store), m_policy(policy), m_now(std::move(now))
{
}

seconds AttemptLimiter::lockedFor(const std::string &key)
{
    const long long now = epochMs(m_now());
    const Entry e = Entry::parse(m_store.readShared(kKind, key, now));
    if (now >= e.lockedUntil)
        return seconds(0);
    // Rounded up to whole seconds: 1500 ms left gives 2 s, so a key that is still locked never
    // reads as 0.
    return seconds((e.lockedUntil - now + 999) / 1000);
}

seconds AttemptLimiter::fail(const std::string &key)
{
    const long long now = epochMs(m_now());
    seconds started(0);
    m_store.changeShared(kKind, key, now, [&](const std::optional<std::string> &value) -> std::optional<SharedEntry> {
        Entry e = Entry::parse(value);
        // Only after a lock-out has happened: a key left alone for forgetAfter since its last
        // failure goes back to the first lock length.
        if (e.lockOuts > 0 && now - e.lastActivity >= ms(m_policy.forgetAfter))
            e = Entry{};
        e.lastActivity = now;
        std::erase_if(e.failures, [&](long long t) { return now - t >= ms(m_policy.window); });
        e.failures.push_back(now);
        // With the defaults, the fifth failure within 60 s locks the key. Successive lock-outs
        // last 60, 120, 240, 480, 960 and 1920 s. The seventh would be 3840 s, so it is cut to
        // 3600. The loop stops doubling once length reaches longestLock.
        if (static_cast<int>(e.failures.size()) >= m_policy.allowed) {
            e.failures.clear();
            seconds length = m_policy.firstLock;
            for (int i = 0; i < e.lockOuts && length < m_policy.longestLock; ++i)
                length *= 2;
            started = std::min(length, m_policy.longestLock);
            ++e.lockOuts;
            e.lockedUntil = now + ms(started);
        }
        // Kept while it can still lock or count towards a longer lock-out.
        return SharedEntry{e.text(), std::max(e.lockedUntil, now + ms(m_policy.forgetAfter))};
    });
    return started;
}

void AttemptLimiter::succeed(const std::string &key)
{
    // Returning no entry makes changeShared delete the key's record, so its failures and lock-outs
    // go together.
    m_store.changeShared(kKind, key, epochMs(m_now()),
                         [](const std::optional<std::string> &) { return std::optional<SharedEntry>(); });
}

} // namespace service
