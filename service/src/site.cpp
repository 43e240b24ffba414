#include "site.h"

#include "playlist_address.h"
#include "secure_random.h"
#include "site_texts.h"
#include "site_style.h"

#include <httplib.h>

#include <cstdio>
#include <map>

namespace service {

using site::Lang;

namespace {

constexpr const char *kSessionCookie = "vantiro_session";
constexpr const char *kLoginCookie = "vantiro_login";
constexpr const char *kLangCookie = "vantiro_lang";

std::string escape(std::string_view text)
{
    std::string out;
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

std::string trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

std::map<std::string, std::string> cookies(const httplib::Request &req)
{
    std::map<std::string, std::string> out;
    const std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos)
            end = header.size();
        const std::string pair = trimmed(std::string_view(header).substr(pos, end - pos));
        const auto eq = pair.find('=');
        if (eq != std::string::npos)
            out.emplace(pair.substr(0, eq), pair.substr(eq + 1));
        pos = end + 1;
    }
    return out;
}

// "02-ab-cd-ef-12-34", "02abcdef1234" and the like as the player writes it:
// "02:AB:CD:EF:12:34". Empty when it is not six bytes of hexadecimal.
std::string normalisedMac(std::string_view text)
{
    std::string hex;
    for (char c : text) {
        if (c == ':' || c == '-' || c == '.' || c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)) || hex.size() == 12)
            return {};
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 12)
        return {};
    std::string out;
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

// User names and passwords go into the address as they are, and the player
// takes them apart again at "&" and "/" (and stops at "?" or "#").
bool accountTextOk(const std::string &s)
{
    return std::none_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == '&' || c == '?' || c == '#' || c == '/';
    });
}

void logLine(const std::string &line)
{
    std::fprintf(stderr, "vantiro-service: %s\n", line.c_str());
}

void redirect(httplib::Response &res, const std::string &to)
{
    res.status = 303;
    res.set_header("Location", to);
}

} // namespace

struct Site::Visit {
    Lang lang = Lang::En;
    std::string client;
    std::map<std::string, std::string> cookies;
    std::string token;
    std::optional<SessionStore::Session> session;
};

struct Site::Form {
    bool xtream = false;
    std::string name, url, server, username, password, rest;
    bool isProtected = false;
    bool keepsPassword = false; // an edited account whose password is left as it was
    std::map<std::string, std::string> errors; // by field name; "" for the form as a whole

    static Form of(const Playlist &p)
    {
        Form f;
        f.name = p.name;
        f.isProtected = p.isProtected;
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

    // Reads the posted fields; the password of `previous` stays when the
    // field is left empty on an account that already had one.
    static Form posted(const httplib::Request &req, const Form *previous)
    {
        Form f;
        f.xtream = req.get_param_value("kind") == "xc";
        f.name = trimmed(req.get_param_value("name"));
        f.url = trimmed(req.get_param_value("url"));
        f.server = trimmed(req.get_param_value("server"));
        f.username = trimmed(req.get_param_value("username"));
        f.password = req.get_param_value("password");
        f.isProtected = req.has_param("protected");
        if (previous && previous->xtream) {
            f.rest = previous->rest;
            if (f.xtream && f.password.empty()) {
                f.password = previous->password;
                f.keepsPassword = true;
            }
        }
        return f;
    }

    bool validate(Lang lang)
    {
        const auto length = address::utf8Length(name);
        if (name.empty() || !length)
            errors["name"] = site::text(lang, "err_name_empty");
        else if (*length > address::maxNameCharacters)
            errors["name"] = site::format(site::text(lang, "err_name_long"), std::to_string(address::maxNameCharacters));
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
        if (!errors.count(addressField) && playlistUrl().size() > address::maxAddressBytes)
            errors[addressField] = site::text(lang, "err_address_long");
        return errors.empty();
    }

    std::string playlistUrl() const
    {
        return xtream ? address::joinXtream({server, username, password, rest}) : url;
    }

    PlaylistFields fields() const { return {name, playlistUrl(), xtream ? "xc" : "general", isProtected}; }
};

namespace {

// One page of the site around its main part.
std::string page(Lang lang, const std::string &title, const std::string &langLink, const std::string &main)
{
    std::string out;
    out.reserve(main.size() + 1024);
    out += "<!doctype html>\n<html lang=\"";
    out += site::code(lang);
    out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += escape(title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"/site.css\">\n</head>\n<body>\n<header class=\"bar\">"
           "<span class=\"brand\">Vantiro Player Pro</span><nav class=\"langs\">";
    for (const site::LangInfo &l : site::kLanguages) {
        out += "<a href=\"";
        out += escape(langLink + (langLink.find('?') == std::string::npos ? "?" : "&") + "lang=" + l.code);
        out += "\" lang=\"";
        out += l.code;
        out += "\"";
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

struct Input {
    std::string id;
    const char *name;
    std::string label;
    std::string value;
    const char *type = "text";
    std::string attributes;
    std::string hint;
};

void input(std::string &out, const Input &in, const std::map<std::string, std::string> &errors)
{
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

// The fields of a playlist form, for adding (`prefix` "m3u" or "xc") or
// editing ("edit").
void playlistFields(std::string &out, Lang lang, const std::string &prefix, const Site::Form &form)
{
    const auto id = [&](const char *field) { return prefix + "-" + field; };
    out += "<input type=\"hidden\" name=\"kind\" value=\"";
    out += form.xtream ? "xc" : "m3u";
    out += "\">\n";
    notice(out, form.errors.count("") ? form.errors.at("") : std::string(), true);
    input(out, {id("name"), "name", site::text(lang, "playlist_name"), form.name, "text", "maxlength=\"200\" required"},
          form.errors);
    if (form.xtream) {
        input(out, {id("server"), "server", site::text(lang, "url_post"), form.server, "url",
                    "placeholder=\"http://example.com:8080\" autocomplete=\"off\" required"},
              form.errors);
        input(out, {id("username"), "username", site::text(lang, "user_name"), form.username, "text",
                    "autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\" required"},
              form.errors);
        // The password is never written into the page: an edited account
        // keeps its own unless a new one is typed.
        input(out, {id("password"), "password", site::text(lang, "password"), std::string(), "password",
                    form.keepsPassword ? "autocomplete=\"new-password\"" : "autocomplete=\"new-password\" required",
                    form.keepsPassword ? site::text(lang, "password_keep") : ""},
              form.errors);
    } else {
        input(out, {id("url"), "url", site::text(lang, "address"), form.url, "url",
                    "placeholder=\"http://example.com/list.m3u\" autocomplete=\"off\" required"},
              form.errors);
    }
    out += "<label class=\"check\"><input type=\"checkbox\" name=\"protected\" id=\"";
    out += id("protected");
    out += "\"";
    if (form.isProtected)
        out += " checked";
    out += "> ";
    out += escape(site::text(lang, "protected"));
    out += "</label>\n<p class=\"hint\">";
    out += escape(site::text(lang, "protected_hint"));
    out += "</p>\n";
}

void setPageHeaders(httplib::Response &res)
{
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                   "frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

} // namespace

Site::Site(DeviceStore &store, SiteOptions options)
    : m_store(store), m_options(options), m_attempts(options.attempts), m_sessions(options.sessions)
{
}

std::string Site::clientAddress(const httplib::Request &req, bool trustProxy)
{
    if (trustProxy && req.has_header("X-Forwarded-For")) {
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        const auto comma = forwarded.rfind(',');
        const std::string last = trimmed(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
        if (!last.empty())
            return last;
    }
    return req.remote_addr;
}

std::string Site::cookie(const std::string &name, const std::string &value, long maxAge) const
{
    std::string out = name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (m_options.secureCookies)
        out += "; Secure";
    if (maxAge >= 0)
        out += "; Max-Age=" + std::to_string(maxAge);
    return out;
}

Site::Visit Site::visit(const httplib::Request &req, httplib::Response &res)
{
    Visit v;
    v.client = clientAddress(req, m_options.trustProxy);
    v.cookies = cookies(req);
    setPageHeaders(res);
    // A language picked on the site (its links) wins over the browser's.
    Lang chosen;
    if (site::fromCode(req.get_param_value("lang"), &chosen)) {
        v.lang = chosen;
        res.set_header("Set-Cookie", cookie(kLangCookie, site::code(chosen), 365L * 24 * 3600));
    } else if (v.cookies.count(kLangCookie) && site::fromCode(v.cookies[kLangCookie], &chosen)) {
        v.lang = chosen;
    } else {
        v.lang = site::fromAcceptLanguage(req.get_header_value("Accept-Language"));
    }
    if (const auto it = v.cookies.find(kSessionCookie); it != v.cookies.end()) {
        v.token = it->second;
        v.session = m_sessions.find(v.token);
    }
    return v;
}

bool Site::authorisePage(httplib::Response &res, const Visit &v)
{
    if (v.session)
        return true;
    redirect(res, v.token.empty() ? "/" : "/?ended=1");
    return false;
}

bool Site::authorisePost(const httplib::Request &req, httplib::Response &res, Visit &v)
{
    if (!v.session) {
        redirect(res, "/?ended=1");
        return false;
    }
    if (!sameSecret(req.get_param_value("csrf"), v.session->formToken)) {
        messagePage(res, v, 403, "err_form");
        return false;
    }
    return true;
}

void Site::messagePage(httplib::Response &res, const Visit &v, int status, const char *textKey)
{
    std::string main = "<section class=\"panel\">\n";
    notice(main, site::text(v.lang, textKey), true);
    main += "<p><a class=\"button\" href=\"/\">";
    main += escape(site::text(v.lang, "back"));
    main += "</a></p>\n</section>\n";
    res.status = status;
    res.set_content(page(v.lang, site::text(v.lang, "title"), "/", main), "text/html; charset=utf-8");
}

void Site::signInPage(httplib::Response &res, const Visit &v, const std::string &mac, const std::string &message,
                      bool isError)
{
    // The form's token is kept in a cookie of its own and compared on
    // sign-in: another site cannot post this form with a key it guesses.
    std::string loginToken = v.cookies.count(kLoginCookie) ? v.cookies.at(kLoginCookie) : std::string();
    if (loginToken.size() != 64) {
        loginToken = randomToken(32);
        res.set_header("Set-Cookie", cookie(kLoginCookie, loginToken, -1));
    }
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(v.lang, "sign_in_heading"));
    main += "</h1>\n<p>";
    main += escape(site::text(v.lang, "sign_in_intro"));
    main += "</p>\n";
    notice(main, message, isError);
    main += "<form method=\"post\" action=\"/login\" class=\"stack\">\n";
    hiddenToken(main, loginToken);
    input(main, {"mac", "mac", site::text(v.lang, "mac_address"), mac, "text",
                 "autocomplete=\"username\" autocapitalize=\"characters\" spellcheck=\"false\" "
                 "placeholder=\"02:AB:CD:EF:12:34\" required"},
          {});
    input(main, {"key", "key", site::text(v.lang, "device_key"), std::string(), "password",
                 "inputmode=\"numeric\" autocomplete=\"current-password\" maxlength=\"6\" required"
                 + std::string(mac.empty() ? "" : " autofocus")},
          {});
    main += "<button type=\"submit\">";
    main += escape(site::text(v.lang, "sign_in"));
    main += "</button>\n</form>\n</section>\n";
    res.set_content(page(v.lang, site::text(v.lang, "title"), mac.empty() ? "/" : "/?mac=" + mac, main),
                    "text/html; charset=utf-8");
}

void Site::devicePage(httplib::Response &res, const Visit &v, const std::string &message, const Form *failedAdd)
{
    const std::vector<Playlist> lists = m_store.playlists(v.session->deviceRow);
    const Lang lang = v.lang;
    std::string main = "<section class=\"panel device\">\n<h1>";
    main += escape(site::format(site::text(lang, "device_heading"), v.session->macAddress));
    main += "</h1>\n<form method=\"post\" action=\"/logout\" class=\"inline\">\n";
    hiddenToken(main, v.session->formToken);
    main += "<button type=\"submit\" class=\"secondary\">";
    main += escape(site::text(lang, "sign_out"));
    main += "</button></form>\n</section>\n";
    notice(main, message, false);

    main += "<section class=\"panel\">\n<h2>";
    main += escape(site::text(lang, "playlists"));
    main += "</h2>\n<p class=\"hint\">";
    main += escape(site::text(lang, "player_hint"));
    main += "</p>\n";
    if (lists.empty()) {
        main += "<p class=\"empty\">";
        main += escape(site::text(lang, "no_playlists"));
        main += "</p>\n";
    } else {
        main += "<ul class=\"playlists\">\n";
        for (const Playlist &p : lists) {
            const auto account = address::splitXtream(p.url);
            const std::string id = std::to_string(p.id);
            main += "<li class=\"card\" id=\"playlist-" + id + "\">\n<div class=\"title\"><span class=\"name\">";
            main += escape(p.name);
            main += "</span>";
            if (p.isProtected) {
                main += " <span class=\"badge\">";
                main += escape(site::text(lang, "protected"));
                main += "</span>";
            }
            main += "</div>\n<div class=\"meta\">";
            main += escape(site::text(lang, account ? "kind_xc" : "kind_m3u"));
            if (account) {
                main += " &middot; ";
                main += escape(site::format(site::text(lang, "user_label"), account->username));
            }
            main += "</div>\n<div class=\"address\">";
            main += escape(address::masked(p.url));
            main += "</div>\n<div class=\"actions\"><a class=\"button\" href=\"/edit?id=" + id + "\">";
            main += escape(site::text(lang, "edit"));
            main += "</a><a class=\"button danger\" href=\"/delete?id=" + id + "\">";
            main += escape(site::text(lang, "delete"));
            main += "</a></div>\n</li>\n";
        }
        main += "</ul>\n";
    }
    main += "</section>\n";

    main += "<section class=\"panel\">\n<h2>";
    main += escape(site::text(lang, "add_heading"));
    main += "</h2>\n";
    for (const bool xtream : {false, true}) {
        Form empty;
        empty.xtream = xtream;
        const bool failedHere = failedAdd && failedAdd->xtream == xtream;
        const Form &form = failedHere ? *failedAdd : empty;
        main += "<details id=\"add-";
        main += xtream ? "xc" : "m3u";
        main += "\"";
        if (failedHere || (!failedAdd && !xtream && lists.empty()))
            main += " open";
        main += "><summary>";
        main += escape(site::text(lang, xtream ? "add_xc" : "add_m3u"));
        main += "</summary>\n<form method=\"post\" action=\"/add\" class=\"stack\">\n";
        hiddenToken(main, v.session->formToken);
        playlistFields(main, lang, xtream ? "xc" : "m3u", form);
        main += "<button type=\"submit\">";
        main += escape(site::text(lang, "add_playlist"));
        main += "</button>\n</form>\n</details>\n";
    }
    main += "</section>\n";
    res.set_content(page(lang, site::text(lang, "title"), "/", main), "text/html; charset=utf-8");
}

void Site::editForm(httplib::Response &res, const Visit &v, const Playlist &p, const Form &form)
{
    const Lang lang = v.lang;
    const std::string id = std::to_string(p.id);
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(lang, "edit_heading"));
    main += "</h1>\n<p class=\"meta\">";
    main += escape(site::text(lang, form.xtream ? "kind_xc" : "kind_m3u"));
    main += " &middot; <a href=\"/edit?id=" + id + "&amp;kind=" + (form.xtream ? "m3u" : "xc") + "\">";
    main += escape(site::text(lang, form.xtream ? "switch_to_m3u" : "switch_to_xc"));
    main += "</a></p>\n<form method=\"post\" action=\"/edit\" class=\"stack\">\n";
    hiddenToken(main, v.session->formToken);
    main += "<input type=\"hidden\" name=\"id\" value=\"" + id + "\">\n";
    playlistFields(main, lang, "edit", form);
    main += "<div class=\"actions\"><button type=\"submit\">";
    main += escape(site::text(lang, "save"));
    main += "</button><a class=\"button secondary\" href=\"/\">";
    main += escape(site::text(lang, "cancel"));
    main += "</a></div>\n</form>\n</section>\n";
    res.set_content(page(lang, site::text(lang, "edit_heading"), "/edit?id=" + id, main),
                    "text/html; charset=utf-8");
}

void Site::home(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    const std::string macParam = req.get_param_value("mac");
    const std::string mac = normalisedMac(macParam);
    // Another device's address (its QR code scanned while signed in) asks
    // for that device's key.
    if (v.session && (macParam.empty() || mac == v.session->macAddress)) {
        const std::string done = req.get_param_value("done");
        const char *key = done == "added" ? "done_added" : done == "saved" ? "done_saved"
                        : done == "deleted" ? "done_deleted" : nullptr;
        return devicePage(res, v, key ? site::text(v.lang, key) : "", nullptr);
    }
    std::string message;
    if (req.has_param("signed_out"))
        message = site::text(v.lang, "signed_out");
    else if (req.has_param("ended") || (!v.token.empty() && !v.session))
        message = site::text(v.lang, "session_over");
    signInPage(res, v, mac.empty() ? trimmed(macParam) : mac, message, false);
}

void Site::login(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    const std::string typedMac = trimmed(req.get_param_value("mac"));
    const std::string mac = normalisedMac(typedMac);
    const auto refuse = [&](int status, const std::string &message) {
        res.status = status;
        signInPage(res, v, mac.empty() ? typedMac : mac, message, true);
    };

    const auto loginToken = v.cookies.find(kLoginCookie);
    if (loginToken == v.cookies.end() || !sameSecret(req.get_param_value("csrf"), loginToken->second))
        return messagePage(res, v, 403, "err_form");

    const std::string clientKey = "ip:" + v.client;
    const std::string macKey = "mac:" + mac;
    const auto locked = std::max(m_attempts.lockedFor(clientKey), mac.empty() ? std::chrono::seconds(0)
                                                                             : m_attempts.lockedFor(macKey));
    const auto lockedOut = [&](std::chrono::seconds left) {
        res.set_header("Retry-After", std::to_string(left.count()));
        refuse(429, site::format(site::text(v.lang, "locked"), std::to_string((left.count() + 59) / 60)));
    };
    if (locked.count() > 0)
        return lockedOut(locked);
    if (mac.empty())
        return refuse(400, site::text(v.lang, "bad_mac"));
    const std::string key = trimmed(req.get_param_value("key"));
    if (!isDeviceKey(key))
        return refuse(400, site::text(v.lang, "bad_key"));

    const auto device = m_store.findDeviceByMac(mac);
    // An unknown address is refused like a wrong key, so the answer does
    // not tell which addresses exist.
    if (!device || !sameSecret(device->deviceKey, key)) {
        const auto lockClient = m_attempts.fail(clientKey);
        const auto lockMac = m_attempts.fail(macKey);
        const auto lock = std::max(lockClient, lockMac);
        logLine("sign-in refused for " + mac + " from " + v.client + ": wrong device key"
                + (lock.count() ? ", locked out for " + std::to_string(lock.count()) + " s" : ""));
        if (lock.count() > 0)
            return lockedOut(lock);
        return refuse(401, site::text(v.lang, "wrong_key"));
    }

    m_attempts.succeed(macKey);
    const std::string token = m_sessions.create(device->row, device->macAddress);
    if (!v.token.empty())
        m_sessions.remove(v.token);
    logLine("signed in to " + mac + " from " + v.client);
    res.set_header("Set-Cookie", cookie(kSessionCookie, token, -1));
    res.set_header("Set-Cookie", cookie(kLoginCookie, "", 0));
    redirect(res, "/");
}

void Site::logout(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    m_sessions.remove(v.token);
    res.set_header("Set-Cookie", cookie(kSessionCookie, "", 0));
    redirect(res, "/?signed_out=1");
}

void Site::add(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    Form form = Form::posted(req, nullptr);
    if (!form.validate(v.lang)) {
        res.status = 400;
        return devicePage(res, v, "", &form);
    }
    Playlist stored;
    const auto result = m_store.addPlaylist(v.session->deviceRow, form.fields(), &stored);
    if (result == DeviceStore::Result::Full) {
        form.errors[""] = site::format(site::text(v.lang, "err_full"), std::to_string(m_store.maxPlaylistsPerDevice()));
        res.status = 409;
        return devicePage(res, v, "", &form);
    }
    if (result != DeviceStore::Result::Ok)
        return messagePage(res, v, 500, "err_storage");
    redirect(res, "/?done=added");
}

std::optional<Playlist> Site::requestedPlaylist(const httplib::Request &req, const Visit &v)
{
    long long id = 0;
    if (!parsePlaylistId(req.get_param_value("id"), &id))
        return std::nullopt;
    return m_store.playlist(v.session->deviceRow, id);
}

void Site::editPage(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    if (!authorisePage(res, v))
        return;
    const std::optional<Playlist> p = requestedPlaylist(req, v);
    if (!p)
        return messagePage(res, v, 404, "err_not_found");
    Form form = Form::of(*p);
    const std::string kind = req.get_param_value("kind");
    if (kind == "xc" && !form.xtream) {
        form.xtream = true;
        form.url.clear();
    } else if (kind == "m3u" && form.xtream) {
        form.url = p->url;
        form.xtream = false;
    }
    form.keepsPassword = form.xtream && !form.password.empty();
    editForm(res, v, *p, form);
}

void Site::edit(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    const std::optional<Playlist> p = requestedPlaylist(req, v);
    if (!p)
        return messagePage(res, v, 404, "err_not_found");
    const Form previous = Form::of(*p);
    Form form = Form::posted(req, &previous);
    if (!form.validate(v.lang)) {
        res.status = 400;
        return editForm(res, v, *p, form);
    }
    Playlist stored;
    const auto result = m_store.updatePlaylist(v.session->deviceRow, p->id, form.fields(), false, &stored);
    if (result == DeviceStore::Result::NotFound)
        return messagePage(res, v, 404, "err_not_found");
    if (result != DeviceStore::Result::Ok)
        return messagePage(res, v, 500, "err_storage");
    redirect(res, "/?done=saved");
}

void Site::deletePage(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    if (!authorisePage(res, v))
        return;
    const std::optional<Playlist> p = requestedPlaylist(req, v);
    if (!p)
        return messagePage(res, v, 404, "err_not_found");
    const Lang lang = v.lang;
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(lang, "delete_heading"));
    main += "</h1>\n<p>";
    main += escape(site::format(site::text(lang, "delete_question"), p->name));
    main += "</p>\n<form method=\"post\" action=\"/delete\" class=\"actions\">\n";
    hiddenToken(main, v.session->formToken);
    main += "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(p->id) + "\">\n";
    main += "<button type=\"submit\" class=\"danger\">";
    main += escape(site::text(lang, "delete"));
    main += "</button><a class=\"button secondary\" href=\"/\">";
    main += escape(site::text(lang, "cancel"));
    main += "</a>\n</form>\n</section>\n";
    res.set_content(page(lang, site::text(lang, "delete_heading"), "/delete?id=" + std::to_string(p->id), main),
                    "text/html; charset=utf-8");
}

void Site::remove(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    long long id = 0;
    if (!parsePlaylistId(req.get_param_value("id"), &id))
        return messagePage(res, v, 404, "err_not_found");
    const auto result = m_store.deletePlaylist(v.session->deviceRow, id);
    if (result == DeviceStore::Result::NotFound)
        return messagePage(res, v, 404, "err_not_found");
    if (result != DeviceStore::Result::Ok)
        return messagePage(res, v, 500, "err_storage");
    redirect(res, "/?done=deleted");
}

void Site::registerRoutes(httplib::Server &server)
{
    const auto route = [this](void (Site::*handler)(const httplib::Request &, httplib::Response &)) {
        return httplib::Server::Handler(
            [this, handler](const httplib::Request &req, httplib::Response &res) { (this->*handler)(req, res); });
    };
    server.Get("/", route(&Site::home));
    server.Post("/login", route(&Site::login));
    server.Post("/logout", route(&Site::logout));
    server.Post("/add", route(&Site::add));
    server.Get("/edit", route(&Site::editPage));
    server.Post("/edit", route(&Site::edit));
    server.Get("/delete", route(&Site::deletePage));
    server.Post("/delete", route(&Site::remove));
    server.Get("/site.css", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(site::styleSheet(), "text/css; charset=utf-8");
    });
}


} // namespace service
