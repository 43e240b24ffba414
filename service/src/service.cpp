/*
 * Assembles the service. The constructor picks a PostgreSQL store when a database URL is set and a
 * local DeviceStore otherwise, and keeps both rate limiters in that same store. open must succeed
 * before registerRoutes, because the site and the readiness check are made only there. Readiness
 * pings the store on its own thread for /readyz, and MetricsServer serves /metrics on a separate
 * listener. installServerHandlers sets the error, exception and logging hooks of a server, and
 * parseStarterPlaylist reads starter playlists from text.
 */
#include "service.h"

#include "device_store.h"
#include "postgres_store.h"
#include "guarded_server.h"
#include "metrics.h"
#include "protocol.h"
#include "server_process.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

namespace service {

namespace {

std::unique_ptr<Storage> makeStore(const ServiceOptions &o)
{
    // Any non-empty databaseUrl chooses PostgreSQL here; isPostgresUrl is a separate prefix check.
    if (!o.databaseUrl.empty())
        return std::make_unique<PostgresStore>(o.databaseUrl, o.maxPlaylistsPerDevice, o.databaseConnections);
    return std::make_unique<DeviceStore>(o.databasePath, o.maxPlaylistsPerDevice);
}

} // namespace

bool isPostgresUrl(const std::string &url)
{
    // rfind from position 0 can only match at the start, so this is a prefix test for either
    // scheme.
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

Service::Service(ServiceOptions options)
    : m_options(std::move(options)), m_store(makeStore(m_options)),
      m_deviceRequests(*m_store, "device-requests", m_options.deviceRequests),
      m_registrations(*m_store, "registrations", m_options.registrations)
{
}

Service::~Service() = default;

bool Service::open(std::string *error)
{
    if (!m_store->open(error))
        return false;
    // These are made only after the store has opened; registerRoutes uses both, so it must not run
    // before a successful open.
    m_site = std::make_unique<Site>(*m_store, m_options.site);
    m_readiness = std::make_unique<Readiness>(*m_store);
    return true;
}

void Service::registerRoutes(httplib::Server &server)
{
    // For the orchestrator and the load balancer: the process answers at
    // all (no database call), and the database answers too.
    server.Get("/livez", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content("ok\n", "text/plain; charset=utf-8");
    });
    server.Get("/readyz", [this](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-store");
        // A one-second wait bounds the answer time even when the database hangs; the timeout
        // message then reports 1000 ms.
        const std::string problem = m_readiness->problem(std::chrono::seconds(1));
        if (!problem.empty()) {
            res.status = 503;
            res.set_header("Retry-After", "1");
            return res.set_content("not ready: " + problem + "\n", "text/plain; charset=utf-8");
        }
        res.set_content("ready\n", "text/plain; charset=utf-8");
    });
    registerProtocolRoutes(server, *m_store, m_options.starters,
                           ProtocolLimits{m_deviceRequests, m_registrations, m_options.site.proxies});
    m_site->registerRoutes(server);
}

Readiness::Readiness(Storage &store) : m_store(store), m_thread([this] { loop(); }) {}

Readiness::~Readiness()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that loop cannot miss it between its check and its wait; a ping in
        // progress finishes before join returns.
        m_stopping = true;
    }
    m_asked.notify_all();
    m_thread.join();
}

std::string Readiness::problem(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Tickets are numbered per call, and a caller is answered by the first ping that starts after
    // its ticket was drawn.
    const unsigned long long ticket = ++m_askedCount;
    m_asked.notify_one();
    // On timeout the asked count stays raised, so the worker still runs a ping, which may answer
    // later callers.
    if (!m_answered.wait_for(lock, limit, [&] { return m_answeredCount >= ticket; }))
        return "the database did not answer within " + std::to_string(limit.count()) + " ms";
    return m_problem;
}

void Readiness::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps until stopped or until some ticket is unanswered, so several waiting callers
        // share one ping.
        m_asked.wait(lock, [&] { return m_stopping || m_askedCount > m_answeredCount; });
        if (m_stopping)
            return;
        // Everyone who asked before this check started is answered by it.
        const unsigned long long upTo = m_askedCount;
        // The lock is dropped during the ping so that callers can draw tickets and time out
        // meanwhile.
        lock.unlock();
        std::string why;
        if (m_store.ping(&why))
            why.clear();
        lock.lock();
        m_problem = why;
        m_answeredCount = upTo;
        m_answered.notify_all();
    }
}

MetricsServer::MetricsServer() : m_server(std::make_unique<httplib::Server>())
{
    // Two worker threads serve this listener, apart from the main server's pool.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(2); };
    m_server->Get("/metrics", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(Metrics::instance().text(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

MetricsServer::~MetricsServer()
{
    // The thread exists only after a successful start, so a server that never started is not
    // stopped.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

int MetricsServer::start(const std::string &listen)
{
    std::string host;
    int port = 0;
    if (!process::parseHostPort(listen, &host, &port)) {
        std::fprintf(stderr, "vantiro-service: --metrics-listen is HOST:PORT, e.g. 127.0.0.1:9101\n");
        return -1;
    }
    const int bound = process::bind(*m_server, host, port, "vantiro-service");
    if (bound < 0)
        return -1;
    // listen_after_bind runs on its own thread, so start returns the bound port at once; port 0 in
    // listen picks a free one.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return bound;
}

void installServerHandlers(httplib::Server &server, bool logRequests, const TrustedProxies &proxies)
{
    // Refusals made before any route ran (a body or headers too large, a
    // malformed request) get a short text instead of an empty answer.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // A body already set by a route or by the server is kept as it is.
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

    // A database that cannot be reached (down, restarting) is a 503 the
    // client may try again after, never an answer as if nothing were stored.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string why = "internal error";
        int status = 500;
        try {
            std::rethrow_exception(ep);
        } catch (const StorageUnavailable &e) {
            why = "the database is unavailable; try again shortly";
            status = 503;
            std::fprintf(stderr, "vantiro-service: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "vantiro-service: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (...) {
        }
        res.status = status;
        // Headers a route set before throwing are dropped so that they do not mix with the error
        // answer.
        res.headers.clear();
        if (status == 503)
            res.set_header("Retry-After", "1");
        // The protocol paths get a JSON error like the routes' own; why is one of two fixed texts
        // without quotes, so building the JSON by hand needs no escaping.
        if (req.path.rfind("/playlists", 0) == 0 || req.path == "/authenticate")
            res.set_content(R"({"status":false,"error":")" + why + "\"}", "application/json");
        else
            res.set_content(why + "\n", "text/plain; charset=utf-8");
    });

    server.set_logger([logRequests, proxies](const httplib::Request &req, const httplib::Response &res) {
        // The duration runs from GuardedServer::requestArrived() to the moment the answer is
        // logged.
        Metrics::instance().request(req.path, res.status,
                                    std::chrono::steady_clock::now() - GuardedServer::requestArrived());
        if (logRequests)
            std::fprintf(stderr, "vantiro-service: %s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status,
                         proxies.clientOf(req).c_str());
    });
}

bool parseStarterPlaylist(const std::string &text, PlaylistFields *out)
{
    // Only the first two commas split the text, so the URL may contain commas: "general,Films,a,b"
    // gives type general, name Films and URL "a,b".
    const auto first = text.find(',');
    const auto second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    PlaylistFields f;
    f.type = text.substr(0, first);
    f.name = text.substr(first + 1, second - first - 1);
    f.url = text.substr(second + 1);
    // The name and the URL must not be empty, and the type is limited to the same two values as
    // the protocol's playlist_type.
    if ((f.type != "general" && f.type != "xc") || f.name.empty() || f.url.empty())
        return false;
    *out = f;
    return true;
}

} // namespace service
