#pragma once

#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace service {

// An IP address written the one way inet_ntop writes it ("::1", not
// "0:0::1"), or empty when the text is not an IPv4 or IPv6 address.
std::string canonicalAddress(const std::string &text);

// The proxies in front of the service, whose X-Forwarded-For and X-Real-IP
// headers are believed. From anyone else those headers are ignored: they
// would let a client pick the address its limits count against.
class TrustedProxies {
public:
    // False when `address` is not an IP address.
    bool add(const std::string &address);
    bool contains(const std::string &address) const;
    const std::vector<std::string> &addresses() const { return m_addresses; }

    // The address a request counts against: the connection's, or, when the
    // connection comes from a trusted proxy, the nearest address before it
    // in X-Forwarded-For that is not a trusted proxy itself (else X-Real-IP).
    std::string clientOf(const httplib::Request &req) const;

private:
    std::vector<std::string> m_addresses;
};

} // namespace service
