/*
 * Turns IP address text into one canonical spelling and works out which address a request's limits
 * count against. Forwarding headers are believed only from configured proxies. Every comparison is
 * done on canonical text, so a proxy matches only when the connection's remote_addr has the same
 * spelling that add stored.
 */
#include "client_address.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <algorithm>

namespace service {

namespace {

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // Only spaces and tabs are trimmed. A string made of nothing but these becomes empty.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

} // namespace

std::string canonicalAddress(const std::string &text)
{
    char out[INET6_ADDRSTRLEN];
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, out, sizeof out);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return inet_ntop(AF_INET6, &v6, out, sizeof out);
    return {};
}

bool TrustedProxies::add(const std::string &address)
{
    const std::string canonical = canonicalAddress(address);
    if (canonical.empty())
        return false;
    if (!contains(canonical))
        m_addresses.push_back(canonical);
    return true;
}

bool TrustedProxies::contains(const std::string &address) const
{
    return std::find(m_addresses.begin(), m_addresses.end(), address) != m_addresses.end();
}

std::string TrustedProxies::clientOf(const httplib::Request &req) const
{
    if (m_addresses.empty() || !contains(req.remote_addr))
        return req.remote_addr;
    // Each proxy appends the address it was reached from: read from the
    // right, past the proxies of our own.
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    std::size_t end = forwarded.size();
    while (end > 0) {
        const auto comma = forwarded.rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        const std::string entry = canonicalAddress(trim(forwarded.substr(begin, end - begin)));
        // An entry that is not an IP address stops the walk. The result then comes from X-Real-IP,
        // or else from the connection itself.
        if (entry.empty())
            break;
        if (!contains(entry))
            return entry;
        if (comma == std::string::npos)
            break;
        end = comma;
    }
    const std::string real = canonicalAddress(trim(req.get_header_value("X-Real-IP")));
    return real.empty() ? req.remote_addr : real;
}

} // namespace service
