#pragma once

#include "attempt_limiter.h"
#include "client_address.h"
#include "storage.h"
#include "rate_limiter.h"
#include "session_store.h"

#include "site_texts.h"

#include <map>
#include <optional>
#include <string>

namespace httplib {
class Request;
class Response;
class Server;
} // namespace httplib

namespace service {

struct SiteOptions {
    // Mark cookies Secure: set when users reach the site over HTTPS (a
    // reverse proxy in front).
    bool secureCookies = false;
    // The reverse proxies in front, whose X-Forwarded-For names the client.
    TrustedProxies proxies;
    AttemptLimiter::Policy attempts;
    // Sign-in posts per client address, right or wrong.
    RatePolicy signIns{1, 10};
    SessionStore::Policy sessions;
};

// The web site where a user manages the playlists of a device after signing
// in with its MAC address and device key: "/" (sign-in, or the device's
// playlists), "/login", "/logout", "/add", "/edit", "/delete" and
// "/site.css". Plain HTML forms, no scripts.
class Site {
public:
    Site(Storage &store, SiteOptions options);
    void registerRoutes(httplib::Server &server);

    // A playlist form as posted, and what was wrong with it.
    struct Form;

private:
    // Who is asking: the page language, the client address sign-in limits
    // count against, the cookies and the session they name, if still open.
    struct Visit {
        site::Lang lang = site::Lang::En;
        std::string client;
        std::map<std::string, std::string> cookies;
        std::string token;
        std::optional<SessionStore::Session> session;
    };

    static constexpr const char *kSessionCookie = "vantiro_session";
    static constexpr const char *kLoginCookie = "vantiro_login";
    static constexpr const char *kLangCookie = "vantiro_lang";

    Visit visit(const httplib::Request &req, httplib::Response &res);
    void home(const httplib::Request &req, httplib::Response &res);
    void login(const httplib::Request &req, httplib::Response &res);
    void logout(const httplib::Request &req, httplib::Response &res);
    void add(const httplib::Request &req, httplib::Response &res);
    void editPage(const httplib::Request &req, httplib::Response &res);
    void edit(const httplib::Request &req, httplib::Response &res);
    void deletePage(const httplib::Request &req, httplib::Response &res);
    void remove(const httplib::Request &req, httplib::Response &res);

    // The signed-in visit of a form post with its form token, else the answer is set.
    bool authorisePost(const httplib::Request &req, httplib::Response &res, Visit &v);
    // The signed-in visit's playlist named by the request's "id", if it has one.
    std::optional<Playlist> requestedPlaylist(const httplib::Request &req, const Visit &v);
    // The playlist a page shows, for a signed-in visitor; without one the
    // answer (sign-in or "not found") is already written.
    std::optional<Playlist> pagePlaylist(const httplib::Request &req, httplib::Response &res,
                                         const Visit &v);
    // Writes the error page for a store answer other than Ok; true when it did.
    bool storeFailed(httplib::Response &res, const Visit &v, Storage::Result result);
    // The signed-in visit of a page, else a redirect to sign-in is set.
    bool authorisePage(httplib::Response &res, const Visit &v);

    void signInPage(httplib::Response &res, const Visit &v, const std::string &mac, const std::string &message,
                    bool isError);
    void devicePage(httplib::Response &res, const Visit &v, const std::string &notice, const Form *failedAdd);
    void editForm(httplib::Response &res, const Visit &v, const Playlist &p, const Form &form);
    void deleteQuestion(httplib::Response &res, const Visit &v, const Playlist &p);
    void messagePage(httplib::Response &res, const Visit &v, int status, const char *textKey);
    std::string cookie(const std::string &name, const std::string &value, long maxAge) const;

    Storage &m_store;
    SiteOptions m_options;
    AttemptLimiter m_attempts;
    RateLimiter m_signIns;
    SessionStore m_sessions;
};

} // namespace service
