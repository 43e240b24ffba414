#pragma once

#include "site.h"
#include "site_texts.h"

#include <map>
#include <string>
#include <string_view>

namespace service {

struct Site::Form {
    bool xtream = false;
    std::string name, url, server, username, password, rest;
    bool isProtected = false;
    bool keepsPassword = false; // an edited account whose password is left as it was
    std::map<std::string, std::string> errors; // by field name; "" for the form as a whole

    static Form of(const Playlist &p);
    // Reads the posted fields; the password of `previous` stays when the
    // field is left empty on an account that already had one.
    static Form posted(const httplib::Request &req, const Form *previous);
    // Fills `errors` in the visitor's language; true when there are none.
    bool validate(site::Lang lang);
    std::string playlistUrl() const;
    PlaylistFields fields() const { return {name, playlistUrl(), xtream ? "xc" : "general", isProtected}; }
};

namespace site {

// Text as typed into a form, without the blanks around it.
std::string trimmed(std::string_view s);
// "02-ab-cd-ef-12-34", "02abcdef1234" and the like as the player writes it:
// "02:AB:CD:EF:12:34". Empty when it is not six bytes of hexadecimal.
std::string normalisedMac(std::string_view text);
// Six decimal digits.
bool isDeviceKey(const std::string &key);

} // namespace site

} // namespace service
