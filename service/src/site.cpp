/*
 * Handles the site's requests. Every handler first builds a Visit through visit, which also sets
 * the page security headers. Pages then check it with authorisePage, and form posts with
 * authorisePost, which also needs the session's form token in "csrf". login compares its csrf
 * field with the login cookie and checks lockouts per client and per MAC and a sign-in rate, all
 * before it looks at the device key, then opens a session in SessionStore. Changes go to Storage,
 * and on success the visitor is sent by 303 to "/" with a done notice.
 */
#include "site.h"

#include "metrics.h"
#include "secure_random.h"
#include "site_form.h"
#include "site_style.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <map>

// Requests of the site: who is visiting (language, session), sign-in and its
// limits, the form posts and the routes. The pages themselves are written in
// site_pages.cpp.
namespace service {

using site::isDeviceKey;
using site::Lang;
using site::normalisedMac;
using site::trimmed;

namespace {

// Splits the Cookie header at ";" and trims each pair. The name is the text before the first "=",
// so "a=1; b=x=y" gives a:"1" and b:"x=y". Pairs without "=" are skipped, and for a repeated name
// emplace keeps the first.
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

void logLine(const std::string &line)
{
    std::fprintf(stderr, "vantiro-service: %s\n", line.c_str());
}

void redirect(httplib::Response &res, const std::string &to)
{
    // 303 makes the browser follow with a GET, so reloading the next page does not post the form
    // again.
    res.status = 303;
    res.set_header("Location", to);
}

void setPageHeaders(httplib::Response &res)
{
    // Styles, images and form targets may come only from the site itself, and no framing is
    // allowed; no-store keeps signed-in pages out of caches.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                   "frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

} // namespace

Site::Site(Storage &store, SiteOptions options)
    : m_store(store), m_options(options), m_attempts(store, options.attempts),
      m_signIns(store, "sign-ins", options.signIns), m_sessions(store, options.sessions)
{
}

std::string Site::cookie(const std::string &name, const std::string &value, long maxAge) const
{
    // HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps it off cross-site
    // requests. A maxAge of -1 gives a cookie that ends with the browser; 0 deletes it at once, as
    // login and logout do.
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
    v.client = m_options.proxies.clientOf(req);
    v.cookies = cookies(req);
    setPageHeaders(res);
    // A language picked on the site (its links) wins over the browser's.
    Lang chosen;
    if (site::fromCode(req.get_param_value("lang"), &chosen)) {
        v.lang = chosen;
        // The chosen language is kept for 365 × 24 × 3600 = 31,536,000 seconds.
        res.set_header("Set-Cookie", cookie(kLangCookie, site::code(chosen), 365L * 24 * 3600));
    } else if (v.cookies.count(kLangCookie) && site::fromCode(v.cookies[kLangCookie], &chosen)) {
        v.lang = chosen;
    } else {
        v.lang = site::fromAcceptLanguage(req.get_header_value("Accept-Language"));
    }
    // The token is kept even when find has no live session, so home can tell an ended session from
    // no sign-in at all, and login can remove the old one.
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
    // A visitor whose cookie names no live session is told the session ended; one with no cookie
    // just gets the sign-in page.
    redirect(res, v.token.empty() ? "/" : "/?ended=1");
    return false;
}

bool Site::authorisePost(const httplib::Request &req, httplib::Response &res, Visit &v)
{
    if (!v.session) {
        redirect(res, "/?ended=1");
        return false;
    }
    // The form token is derived from the session token, so a post passes only with the value
    // written for this session.
    if (!sameSecret(req.get_param_value("csrf"), v.session->formToken)) {
        messagePage(res, v, 403, "err_form");
        return false;
    }
    return true;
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
    // Prefills the normalised address, or else the typed text trimmed, so the visitor can correct
    // it.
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
    // Without the login cookie, or with a csrf field that differs from it, the post is refused
    // with 403 before any limit counts it.
    if (loginToken == v.cookies.end() || !sameSecret(req.get_param_value("csrf"), loginToken->second))
        return messagePage(res, v, 403, "err_form");

    const std::string clientKey = "ip:" + v.client;
    const std::string macKey = "mac:" + mac;
    // The longer of the client's and the MAC's lockouts applies; an address that did not normalise
    // is counted against the client only.
    const auto locked = std::max(m_attempts.lockedFor(clientKey), mac.empty() ? std::chrono::seconds(0)
                                                                             : m_attempts.lockedFor(macKey));
    const auto lockedOut = [&](std::chrono::seconds left) {
        res.set_header("Retry-After", std::to_string(left.count()));
        // Minutes are rounded up: 61 s left gives (61 + 59) / 60 = 2, and 60 s gives 1.
        refuse(429, site::format(site::text(v.lang, "locked"), std::to_string((left.count() + 59) / 60)));
    };
    if (locked.count() > 0)
        return lockedOut(locked);
    // The rate is taken before the address and key are checked, so malformed posts also spend the
    // client's allowance.
    if (const auto wait = m_signIns.take(clientKey); wait.count() > 0) {
        Metrics::instance().rateLimited(Metrics::Limit::SignIns);
        res.set_header("Retry-After", std::to_string(wait.count()));
        return refuse(429, site::format(site::text(v.lang, "too_fast"), std::to_string(wait.count())));
    }
    if (mac.empty())
        return refuse(400, site::text(v.lang, "bad_mac"));
    const std::string key = trimmed(req.get_param_value("key"));
    if (!isDeviceKey(key))
        return refuse(400, site::text(v.lang, "bad_key"));

    const auto device = m_store.findDeviceByMac(mac);
    // An unknown address is refused like a wrong key, so the answer does
    // not tell which addresses exist.
    if (!device || !sameSecret(device->deviceKey, key)) {
        // Both counters record the failure, and the longer lock is reported. On success only the
        // MAC counter is cleared, so a client's failures across many addresses keep adding up.
        const auto lockClient = m_attempts.fail(clientKey);
        const auto lockMac = m_attempts.fail(macKey);
        const auto lock = std::max(lockClient, lockMac);
        logLine("sign-in refused for " + mac + " from " + v.client + ": wrong device key"
                + (lock.count() ? ", locked out for " + std::to_string(lock.count()) + " s" : ""));
        if (lock.count() > 0) {
            Metrics::instance().lockOut();
            return lockedOut(lock);
        }
        return refuse(401, site::text(v.lang, "wrong_key"));
    }

    m_attempts.succeed(macKey);
    // The new session is created before the old one is removed, so a storage failure leaves the
    // earlier session as it was.
    const std::string token = m_sessions.create(device->row, device->macAddress);
    if (token.empty())
        return messagePage(res, v, 500, "err_storage");
    if (!v.token.empty())
        m_sessions.remove(v.token);
    logLine("signed in to " + mac + " from " + v.client);
    res.set_header("Set-Cookie", cookie(kSessionCookie, token, -1));
    // The login cookie is deleted, so the next sign-in post needs a fresh one.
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
    // A new playlist has no earlier account to carry a password or rest from.
    Form form = Form::posted(req, nullptr);
    if (!form.validate(v.lang)) {
        res.status = 400;
        return devicePage(res, v, "", &form);
    }
    Playlist stored;
    const auto result = m_store.addPlaylist(v.session->deviceRow, form.fields(), &stored);
    // A full device gets the form back with a whole-form error naming the store's per-device
    // maximum.
    if (result == Storage::Result::Full) {
        form.errors[""] = site::format(site::text(v.lang, "err_full"), std::to_string(m_store.maxPlaylistsPerDevice()));
        res.status = 409;
        return devicePage(res, v, "", &form);
    }
    if (result != Storage::Result::Ok)
        return messagePage(res, v, 500, "err_storage");
    redirect(res, "/?done=added");
}

std::optional<Playlist> Site::requestedPlaylist(const httplib::Request &req, const Visit &v)
{
    // Callers run this only after authorisePost or authorisePage, since v.session is dereferenced.
    long long id = 0;
    if (!parsePlaylistId(req.get_param_value("id"), &id))
        return std::nullopt;
    return m_store.playlist(v.session->deviceRow, id);
}

std::optional<Playlist> Site::pagePlaylist(const httplib::Request &req, httplib::Response &res,
                                           const Visit &v)
{
    if (!authorisePage(res, v))
        return std::nullopt;
    std::optional<Playlist> p = requestedPlaylist(req, v);
    if (!p)
        messagePage(res, v, 404, "err_not_found");
    return p;
}

bool Site::storeFailed(httplib::Response &res, const Visit &v, Storage::Result result)
{
    if (result == Storage::Result::Ok)
        return false;
    if (result == Storage::Result::NotFound)
        messagePage(res, v, 404, "err_not_found");
    else
        messagePage(res, v, 500, "err_storage");
    return true;
}

void Site::editPage(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    const std::optional<Playlist> p = pagePlaylist(req, res, v);
    if (!p)
        return;
    Form form = Form::of(*p);
    const std::string kind = req.get_param_value("kind");
    // The "kind" parameter switches the form type for display. Switching to xc clears the address;
    // switching back to m3u restores the stored one.
    if (kind == "xc" && !form.xtream) {
        form.xtream = true;
        form.url.clear();
    } else if (kind == "m3u" && form.xtream) {
        form.url = p->url;
        form.xtream = false;
    }
    // The password is offered as kept only on an account form that has one.
    form.keepsPassword = form.xtream && !form.password.empty();
    editForm(res, v, *p, form);
}

void Site::edit(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    // Reading the stored playlist again gives Form::posted the account's rest and password to
    // carry over.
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
    if (storeFailed(res, v,
                    m_store.updatePlaylist(v.session->deviceRow, p->id, form.fields(), false, &stored)))
        return;
    redirect(res, "/?done=saved");
}

void Site::remove(const httplib::Request &req, httplib::Response &res)
{
    Visit v = visit(req, res);
    if (!authorisePost(req, res, v))
        return;
    long long id = 0;
    if (!parsePlaylistId(req.get_param_value("id"), &id))
        return messagePage(res, v, 404, "err_not_found");
    // The id goes straight to the store; a NotFound answer becomes 404 through storeFailed.
    if (storeFailed(res, v, m_store.deletePlaylist(v.session->deviceRow, id)))
        return;
    redirect(res, "/?done=deleted");
}

void Site::deletePage(const httplib::Request &req, httplib::Response &res)
{
    const Visit v = visit(req, res);
    const std::optional<Playlist> p = pagePlaylist(req, res, v);
    if (!p)
        return;
    deleteQuestion(res, v, *p);
}

void Site::registerRoutes(httplib::Server &server)
{
    // Wraps a member handler in an httplib Handler bound to this, so the Site must live as long as
    // the server uses these routes.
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
    // The stylesheet needs no visit or session and may be cached for an hour.
    server.Get("/site.css", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(site::styleSheet(), "text/css; charset=utf-8");
    });
}

} // namespace service
