/*
 * Builds the site's HTML as strings. escape() turns text into characters that are safe inside
 * markup. page() wraps a finished main part in the full document with the language bar. notice(),
 * hiddenToken() and input() append their pieces to a string the caller owns, and playlistFields()
 * combines them into the fields of one playlist form, choosing the Xtream Codes or M3U fields from
 * the form's kind. page() inserts the main part unchanged, so every text in it must already be
 * escaped.
 */
#include "site_html.h"

#include "site_form.h"

namespace service::site {

std::string escape(std::string_view text)
{
    std::string out;
    // Reserves the input's length as a floor; each replaced character makes the result longer, for
    // example "a<b" becomes "a&lt;b".
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string page(Lang lang, const std::string &title, const std::string &langLink, const std::string &main)
{
    std::string out;
    out.reserve(main.size() + 1024);
    out += "<!doctype html>\n<html lang=\"";
    out += code(lang);
    out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += escape(title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"/site.css\">\n</head>\n<body>\n<header class=\"bar\">"
           "<span class=\"brand\">Vantiro Player Pro</span><nav class=\"langs\">";
    for (const LangInfo &l : kLanguages) {
        out += "<a href=\"";
        // Each link keeps the current address and adds the language. "/" becomes "/?lang=fr",
        // while "/edit?id=7" already has a query and becomes "/edit?id=7&lang=fr", whose &
        // escape() writes as &amp;.
        out += escape(langLink + (langLink.find('?') == std::string::npos ? "?" : "&") + "lang=" + l.code);
        out += "\" lang=\"";
        out += l.code;
        out += "\"";
        // Marks the page's own language; the style sheet underlines links that carry aria-current.
        if (l.lang == lang)
            out += " aria-current=\"true\"";
        out += ">";
        out += l.label;
        out += "</a>";
    }
    out += "</nav></header>\n<main>\n";
    out += main;
    out += "</main>\n</body>\n</html>\n";
    return out;
}

void notice(std::string &out, const std::string &text, bool isError)
{
    if (text.empty())
        return;
    out += isError ? "<p class=\"notice error\" role=\"alert\">" : "<p class=\"notice\" role=\"status\">";
    out += escape(text);
    out += "</p>\n";
}

void hiddenToken(std::string &out, const std::string &token)
{
    out += "<input type=\"hidden\" name=\"csrf\" value=\"";
    out += escape(token);
    out += "\">\n";
}

void input(std::string &out, const Input &in, const std::map<std::string, std::string> &errors)
{
    // Errors are looked up by the field's name, not by its id.
    const auto error = errors.find(in.name);
    out += "<label for=\"";
    out += in.id;
    out += "\">";
    out += escape(in.label);
    out += "</label>\n<input id=\"";
    out += in.id;
    out += "\" name=\"";
    out += in.name;
    out += "\" type=\"";
    out += in.type;
    out += "\" value=\"";
    out += escape(in.value);
    out += "\" ";
    out += in.attributes;
    // With an error, the input points at a paragraph with id "<id>-error" that is written right
    // after it; both branches close the input tag.
    if (error != errors.end()) {
        out += " aria-invalid=\"true\" aria-describedby=\"";
        out += in.id;
        out += "-error\">\n<p class=\"field-error\" id=\"";
        out += in.id;
        out += "-error\">";
        out += escape(error->second);
        out += "</p>\n";
    } else {
        out += ">\n";
    }
    if (!in.hint.empty()) {
        out += "<p class=\"hint\">";
        out += escape(in.hint);
        out += "</p>\n";
    }
}

void playlistFields(std::string &out, Lang lang, const std::string &prefix, const Site::Form &form)
{
    // Ids carry the form's prefix, such as "xc-server" or "edit-name", so forms with different
    // prefixes on one page do not share ids.
    const auto id = [&](const char *field) { return prefix + "-" + field; };
    out += "<input type=\"hidden\" name=\"kind\" value=\"";
    out += form.xtream ? "xc" : "m3u";
    out += "\">\n";
    // An error stored under the empty key belongs to the whole form and is shown as an alert above
    // the fields.
    notice(out, form.errors.count("") ? form.errors.at("") : std::string(), true);
    input(out, {id("name"), "name", text(lang, "playlist_name"), form.name, "text", "maxlength=\"200\" required"},
          form.errors);
    if (form.xtream) {
        input(out, {id("server"), "server", text(lang, "url_post"), form.server, "url",
                    "placeholder=\"http://example.com:8080\" autocomplete=\"off\" required"},
              form.errors);
        input(out, {id("username"), "username", text(lang, "user_name"), form.username, "text",
                    "autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\" required"},
              form.errors);
        // The password is never written into the page: an edited account
        // keeps its own unless a new one is typed.
        input(out, {id("password"), "password", text(lang, "password"), std::string(), "password",
                    form.keepsPassword ? "autocomplete=\"new-password\"" : "autocomplete=\"new-password\" required",
                    form.keepsPassword ? text(lang, "password_keep") : ""},
              form.errors);
    } else {
        input(out, {id("url"), "url", text(lang, "address"), form.url, "url",
                    "placeholder=\"http://example.com/list.m3u\" autocomplete=\"off\" required"},
              form.errors);
    }
    out += "<label class=\"check\"><input type=\"checkbox\" name=\"protected\" id=\"";
    out += id("protected");
    out += "\"";
    // A browser does not send an unchecked box with the form at all, so only a checked one posts
    // "protected".
    if (form.isProtected)
        out += " checked";
    out += "> ";
    out += escape(text(lang, "protected"));
    out += "</label>\n<p class=\"hint\">";
    out += escape(text(lang, "protected_hint"));
    out += "</p>\n";
}

} // namespace service::site
