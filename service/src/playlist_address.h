#pragma once

#include <optional>
#include <string>
#include <string_view>

// Playlist addresses as users write them: an M3U address, or an Xtream Codes
// account written the way the player writes it (server, "/get.php?username=",
// user name, "&password=", password).
namespace service::address {

// Bounds of what one playlist may hold.
inline constexpr std::size_t maxNameCharacters = 200;
inline constexpr std::size_t maxAddressBytes = 4096;

// "http://" or "https://" (any case) followed by a host.
bool isHttpAddress(std::string_view address);

// Characters (code points) of a UTF-8 text; nothing for text that is not UTF-8.
std::optional<std::size_t> utf8Length(std::string_view text);

struct XtreamAccount {
    std::string server;   // as typed, a trailing "/" included
    std::string username;
    std::string password;
    std::string rest;     // further parameters after the password ("&type=m3u_plus..."), kept as they were
};

// The account an address stands for: the text before "/get.php?" is the
// server, and the values of the first two parameters, named username and
// password, the user name and password. Nothing for any other address.
std::optional<XtreamAccount> splitXtream(std::string_view address);
std::string joinXtream(const XtreamAccount &account);

// The address with its password replaced by "••••••" (the password parameter
// of the query and the password of user:password@host), for showing.
std::string masked(std::string_view address);

} // namespace service::address
