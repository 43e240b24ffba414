#include "service.h"

#include "protocol.h"

#include <httplib.h>

#include <cstdio>

namespace service {

Service::Service(ServiceOptions options)
    : m_options(std::move(options)), m_store(m_options.databasePath, m_options.maxPlaylistsPerDevice)
{
}

bool Service::open(std::string *error)
{
    if (!m_store.open(error))
        return false;
    m_site = std::make_unique<Site>(m_store, m_options.site);
    return true;
}

void Service::registerRoutes(httplib::Server &server)
{
    registerProtocolRoutes(server, m_store, m_options.starters);
    m_site->registerRoutes(server);
}

void installServerHandlers(httplib::Server &server, bool logRequests, bool trustProxy)
{
    // Refusals made before any route ran (a body or headers too large, a
    // malformed request) get a short text instead of an empty answer.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const char *text = res.status == 413 ? "Request body too large\n"
                         : res.status == 400 ? "Bad request (malformed, or headers too large)\n"
                         : res.status == 404 ? "Not found\n"
                         : res.status == 414 ? "Request line too long\n"
                         : "Request refused\n";
        res.set_content(text, "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));

    if (logRequests) {
        server.set_logger([trustProxy](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stderr, "vantiro-service: %s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status,
                         Site::clientAddress(req, trustProxy).c_str());
        });
    }
}

bool parseStarterPlaylist(const std::string &text, PlaylistFields *out)
{
    const auto first = text.find(',');
    const auto second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    PlaylistFields f;
    f.type = text.substr(0, first);
    f.name = text.substr(first + 1, second - first - 1);
    f.url = text.substr(second + 1);
    if ((f.type != "general" && f.type != "xc") || f.name.empty() || f.url.empty())
        return false;
    *out = f;
    return true;
}

} // namespace service
