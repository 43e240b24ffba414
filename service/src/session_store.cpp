/*
 * Keeps the site's sessions as shared entries in the store, each the text "DEVICE_ROW CREATED_MS
 * MAC" under a SHA-256 hash of a random token. create writes the entry with its first expiry. find
 * reads the entry through changeShared and moves its expiry forward, or answers no entry when the
 * text is unreadable or past its lifetime. remove always answers no entry. All three use the same
 * keyed changeShared call, with times from the injected clock.
 */
#include "session_store.h"

#include "rate_limiter.h"
#include "secure_random.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace service {

namespace {

constexpr const char *kKind = "session";

// The key a session is stored under, and its form token: both derived
// from the token, neither gives it back.
std::string storedKey(const std::string &token) { return sha256Hex("session:" + token); }
std::string formTokenOf(const std::string &token) { return sha256Hex("form:" + token); }

bool isToken(const std::string &token)
{
    // Only 64 lowercase hexadecimal characters pass, so a malformed cookie never reaches the
    // store.
    return token.size() == 64
        && std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

long long ms(std::chrono::seconds s) { return s.count() * 1000; }

} // namespace

SessionStore::SessionStore(Storage &store, Policy policy, Now now)
    : m_store(store), m_policy(policy), m_now(std::move(now))
{
}

std::string SessionStore::create(long long deviceRow, const std::string &macAddress)
{
    std::string token = randomToken(32);
    const long long now = epochMs(m_now());
    // "DEVICE_ROW CREATED_MS MAC"; it expires when idle or at the end of its life.
    const std::string value = std::to_string(deviceRow) + ' ' + std::to_string(now) + ' ' + macAddress;
    const bool stored = m_store.changeShared(kKind, storedKey(token), now, [&](const std::optional<std::string> &) {
        // The first expiry is the shorter of the two limits: with the defaults of 30 min and 12 h
        // it is now + 1,800,000 ms.
        return std::optional(SharedEntry{value, now + std::min(ms(m_policy.idle), ms(m_policy.lifetime))});
    });
    // An empty token tells the caller nothing was stored; login answers that with err_storage.
    return stored ? token : std::string();
}

std::optional<SessionStore::Session> SessionStore::find(const std::string &token)
{
    if (!isToken(token))
        return std::nullopt;
    const long long now = epochMs(m_now());
    std::optional<Session> found;
    m_store.changeShared(kKind, storedKey(token), now, [&](const std::optional<std::string> &value) -> std::optional<SharedEntry> {
        long long row = 0, created = 0;
        // "%31s" keeps the MAC within the 32 bytes of mac; "02:AB:CD:EF:12:34" needs 17.
        char mac[32] = {};
        if (!value || std::sscanf(value->c_str(), "%lld %lld %31s", &row, &created, mac) != 3
            || now - created >= ms(m_policy.lifetime))
            return std::nullopt;
        found = Session{row, mac, formTokenOf(token)};
        // Each use restarts the idle time, but never past the end of life. Created at 0 with a
        // lifetime of 43,200,000 ms and used at now = 43,000,000, the expiry becomes
        // min(44,800,000, 43,200,000) = 43,200,000.
        return SharedEntry{*value, std::min(now + ms(m_policy.idle), created + ms(m_policy.lifetime))};
    });
    return found;
}

void SessionStore::remove(const std::string &token)
{
    if (!isToken(token))
        return;
    m_store.changeShared(kKind, storedKey(token), epochMs(m_now()),
                         [](const std::optional<std::string> &) { return std::optional<SharedEntry>(); });
}

} // namespace service
