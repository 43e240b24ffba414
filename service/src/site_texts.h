#pragma once

#include <string>
#include <string_view>

// The web site's own texts in each of its languages.
namespace service::site {

enum class Lang { En, Fr, Es };

struct LangInfo {
    Lang lang;
    const char *code;
    const char *label;
};
inline constexpr LangInfo kLanguages[] = {{Lang::En, "en", "English"}, {Lang::Fr, "fr", "Français"},
                                          {Lang::Es, "es", "Español"}};

const char *code(Lang lang);
// The language of a code ("fr"), if the site has it.
bool fromCode(std::string_view code, Lang *lang);
// The first language of an Accept-Language header the site has; English otherwise.
Lang fromAcceptLanguage(std::string_view header);

// The text of `key` in `lang`: one of the site's own keys (site_texts.cpp) or
// a word key of the player's table (words.cpp).
const char *text(Lang lang, std::string_view key);

// `pattern` with "{}" replaced by `value`.
std::string format(const char *pattern, std::string_view value);

} // namespace service::site
