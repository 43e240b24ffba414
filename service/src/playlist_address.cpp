/*
 * Checks and rewrites playlist addresses as plain text, without a URL parser. isHttpAddress and
 * utf8Length validate input. splitXtream and joinXtream take an address of the form
 * server/get.php?username=…&password=… apart and put it back together; the server part stops
 * before the slash, and joinXtream adds that slash back. masked hides passwords for display. Every
 * function reads its argument through a string_view and leaves it unchanged.
 */
#include "playlist_address.h"

#include <cctype>

namespace service::address {

namespace {

constexpr std::string_view kMask = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
constexpr std::string_view kGetPhp = "get.php?";

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Only text is lowercased, so the prefix must already be written in lower case.
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The value of one "name=value" parameter when its name is `name`.
std::optional<std::string_view> parameter(std::string_view pair, std::string_view name)
{
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != name)
        return std::nullopt;
    return pair.substr(eq + 1);
}

} // namespace

bool isHttpAddress(std::string_view address)
{
    std::size_t scheme = 0;
    if (startsWithNoCase(address, "http://"))
        scheme = 7;
    else if (startsWithNoCase(address, "https://"))
        scheme = 8;
    else
        return false;
    const std::string_view host = address.substr(scheme);
    if (host.empty() || host.front() == '/' || host.front() == '?' || host.front() == '#' || host.front() == ':')
        return false;
    // The whole address, scheme included, is checked for spaces, other control bytes and DEL.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return true;
}

std::optional<std::size_t> utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three. Anything else, including a stray continuation byte, gives
        // -1 and is refused, as is a sequence that runs past the end.
        const int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return std::nullopt;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return std::nullopt;
        // Overlong forms and surrogates are not UTF-8.
        if ((extra == 1 && c < 0xc2) || (extra == 2 && c == 0xe0 && static_cast<unsigned char>(text[i + 1]) < 0xa0)
            || (extra == 2 && c == 0xed && static_cast<unsigned char>(text[i + 1]) >= 0xa0)
            || (extra == 3 && c == 0xf0 && static_cast<unsigned char>(text[i + 1]) < 0x90)
            || (extra == 3 && (c > 0xf4 || (c == 0xf4 && static_cast<unsigned char>(text[i + 1]) >= 0x90))))
            return std::nullopt;
        // For example, "é" is C3 A9: one continuation byte, so i advances by 2 and count by 1.
        i += static_cast<std::size_t>(extra) + 1;
        ++count;
    }
    return count;
}

std::optional<XtreamAccount> splitXtream(std::string_view address)
{
    const auto at = address.find(kGetPhp);
    // The slash before get.php is required and must exist at at-1, so "get.php?…" alone or
    // "xget.php?…" is refused. The first occurrence of get.php? is the one used.
    if (at == std::string_view::npos || at == 0 || address[at - 1] != '/')
        return std::nullopt;
    XtreamAccount account;
    account.server = std::string(address.substr(0, at - 1));
    std::string_view query = address.substr(at + kGetPhp.size());
    const auto firstEnd = query.find('&');
    // A username alone is not an account: at least one '&' must follow the first parameter.
    if (firstEnd == std::string_view::npos)
        return std::nullopt;
    const auto user = parameter(query.substr(0, firstEnd), "username");
    query.remove_prefix(firstEnd + 1);
    const auto secondEnd = query.find('&');
    // With no second '&', npos makes substr take the rest, so the password runs to the end of the
    // address.
    const auto pass = parameter(query.substr(0, secondEnd), "password");
    if (!user || !pass)
        return std::nullopt;
    account.username = std::string(*user);
    account.password = std::string(*pass);
    // For example, ".../get.php?username=u&password=p&type=m3u" leaves rest as "&type=m3u". The
    // leading '&' is kept so joinXtream can append rest as it is.
    if (secondEnd != std::string_view::npos)
        account.rest = std::string(query.substr(secondEnd));
    return account;
}

std::string joinXtream(const XtreamAccount &account)
{
    return account.server + "/get.php?username=" + account.username + "&password=" + account.password + account.rest;
}

std::string masked(std::string_view address)
{
    std::string out(address);
    // user:password@host
    if (const auto scheme = out.find("://"); scheme != std::string::npos) {
        const auto authorityEnd = out.find_first_of("/?#", scheme + 3);
        // Searching backwards from the end of the authority finds the last '@' before the path, so
        // an '@' in the path or query is ignored.
        const auto at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
        if (at != std::string::npos && at > scheme) {
            const auto colon = out.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                out.replace(colon + 1, at - colon - 1, kMask);
        }
    }
    // password=... in the query
    const auto query = out.find('?');
    if (query == std::string::npos)
        return out;
    // The query is rebuilt pair by pair, keeping every '&' and every non-password pair as it was.
    std::string result = out.substr(0, query + 1);
    const std::string_view q = std::string_view(out).substr(query + 1);
    for (std::size_t pos = 0;;) {
        const auto end = q.find('&', pos);
        const std::string_view pair = q.substr(pos, end == std::string_view::npos ? q.npos : end - pos);
        // A password pair needs a non-empty value; "password=" on its own is copied unchanged.
        if (pair.size() > 9 && pair.substr(0, 9) == "password=")
            result.append("password=").append(kMask);
        else
            result.append(pair);
        if (end == std::string_view::npos)
            break;
        result += '&';
        pos = end + 1;
    }
    return result;
}

} // namespace service::address
