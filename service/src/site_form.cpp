/*
 * Converts between stored playlists and the site's playlist form, and checks posted forms.
 * Form::of splits an Xtream-style address into server, user name, password and rest; otherwise it
 * keeps the plain address. Form::posted reads a post and carries rest and password over from the
 * playlist being edited. validate fills errors by field, and playlistUrl joins the parts back into
 * the address that fields() hands to the store. The site helpers clean up typed text, MAC
 * addresses and device keys.
 */
#include "site_form.h"

#include "playlist_address.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace service {

using site::Lang;
using site::trimmed;

namespace {

// User names and passwords go into the address as they are, and the player
// takes them apart again at "&" and "/" (and stops at "?" or "#").
bool accountTextOk(const std::string &s)
{
    return std::none_of(s.begin(), s.end(), [](char c) {
        // Space and control bytes (0x20 and below) are refused as well; bytes from 0x80 up pass.
        return static_cast<unsigned char>(c) <= 0x20 || c == '&' || c == '?' || c == '#' || c == '/';
    });
}

} // namespace

namespace site {

std::string trimmed(std::string_view s)
{
    // Only space, tab, CR and LF are removed.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

std::string normalisedMac(std::string_view text)
{
    std::string hex;
    for (char c : text) {
        // Separators are skipped anywhere, so "02ab.cdef-12 34" is accepted. A thirteenth hex
        // digit, or any other character, gives an empty result at once.
        if (c == ':' || c == '-' || c == '.' || c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)) || hex.size() == 12)
            return {};
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 12)
        return {};
    std::string out;
    // Joins pairs of digits: "02abcdef1234" becomes "02:AB:CD:EF:12:34".
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += ':';
        out += hex.substr(static_cast<std::size_t>(i) * 2, 2);
    }
    return out;
}

bool isDeviceKey(const std::string &key)
{
    return key.size() == 6 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace site

Site::Form Site::Form::of(const Playlist &p)
{
    Form f;
    f.name = p.name;
    f.isProtected = p.isProtected;
    // An address that splitXtream takes apart opens as an account form; any other stays a plain
    // address.
    if (const auto account = address::splitXtream(p.url)) {
        f.xtream = true;
        f.server = account->server;
        f.username = account->username;
        f.password = account->password;
        f.rest = account->rest;
    } else {
        f.url = p.url;
    }
    return f;
}

Site::Form Site::Form::posted(const httplib::Request &req, const Form *previous)
{
    Form f;
    f.xtream = req.get_param_value("kind") == "xc";
    f.name = trimmed(req.get_param_value("name"));
    f.url = trimmed(req.get_param_value("url"));
    f.server = trimmed(req.get_param_value("server"));
    f.username = trimmed(req.get_param_value("username"));
    // The password is not trimmed, since blanks at its ends could belong to it.
    f.password = req.get_param_value("password");
    f.isProtected = req.has_param("protected");
    // The rest of an earlier account is always carried over. The password is carried only when the
    // post is an account and its password field is empty: editing an account and leaving the
    // password blank keeps the old one.
    if (previous && previous->xtream) {
        f.rest = previous->rest;
        if (f.xtream && f.password.empty()) {
            f.password = previous->password;
            f.keepsPassword = true;
        }
    }
    return f;
}

bool Site::Form::validate(Lang lang)
{
    // A name for which utf8Length gives no length is reported like an empty one.
    const auto length = address::utf8Length(name);
    if (name.empty() || !length)
        errors["name"] = site::text(lang, "err_name_empty");
    else if (*length > address::maxNameCharacters)
        errors["name"] = site::format(site::text(lang, "err_name_long"), std::to_string(address::maxNameCharacters));
    // The address error goes on whichever field the visitor filled: server for an account, url
    // otherwise.
    const char *addressField = xtream ? "server" : "url";
    if (!address::isHttpAddress(xtream ? server : url))
        errors[addressField] = site::text(lang, "err_address");
    if (xtream) {
        if (username.empty())
            errors["username"] = site::text(lang, "err_username");
        else if (!accountTextOk(username))
            errors["username"] = site::text(lang, "err_account_chars");
        if (password.empty())
            errors["password"] = site::text(lang, "err_password");
        else if (!accountTextOk(password))
            errors["password"] = site::text(lang, "err_account_chars");
    }
    // The length is checked only on a valid address, and on the joined address, so a long user
    // name and password count toward the limit too.
    if (!errors.count(addressField) && playlistUrl().size() > address::maxAddressBytes)
        errors[addressField] = site::text(lang, "err_address_long");
    return errors.empty();
}

std::string Site::Form::playlistUrl() const
{
    return xtream ? address::joinXtream({server, username, password, rest}) : url;
}

} // namespace service
