#pragma once

#include "site.h"
#include "site_texts.h"

#include <map>
#include <string>
#include <string_view>

// The pieces every page of the site is written with. Every text that reaches
// the page goes through escape().
namespace service::site {

std::string escape(std::string_view text);

// One page of the site around its main part; `langLink` is the address the
// language links lead back to.
std::string page(Lang lang, const std::string &title, const std::string &langLink, const std::string &main);

// A status line (or an alert when `isError`); nothing for an empty text.
void notice(std::string &out, const std::string &text, bool isError);

// The form token every signed-in form posts back.
void hiddenToken(std::string &out, const std::string &token);

struct Input {
    std::string id;
    const char *name;
    std::string label;
    std::string value;
    const char *type = "text";
    std::string attributes;
    std::string hint;
};

// A labelled input with its error (from `errors` by field name) and hint.
void input(std::string &out, const Input &in, const std::map<std::string, std::string> &errors);

// The fields of a playlist form, for adding (`prefix` "m3u" or "xc") or
// editing ("edit").
void playlistFields(std::string &out, Lang lang, const std::string &prefix, const Site::Form &form);

} // namespace service::site
