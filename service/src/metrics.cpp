/*
 * Keeps the process-wide counters and renders them as Prometheus text. request() maps a path to a
 * fixed route name, then, under the mutex, bumps the count for that route and status and adds to
 * the route's latency histogram. text() takes the same mutex to read both maps. The
 * database-error, lock-out and rate-limit counters are atomics, bumped without the lock. Histogram
 * buckets are stored one by one and made cumulative only when written.
 */
#include "metrics.h"

#include <algorithm>
#include <cstdio>

namespace service {

namespace {

const char *routeOf(const std::string &path)
{
    // Only a path listed here exactly keeps its own name; "/add/" or any made-up path falls under
    // "other", which bounds the number of series.
    static constexpr const char *kRoutes[] = {"/authenticate", "/playlists", "/playlists/delete", "/", "/login",
                                              "/logout", "/add", "/edit", "/delete", "/site.css", "/livez",
                                              "/readyz"};
    for (const char *r : kRoutes)
        if (path == r)
            return r;
    return "other";
}

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace

Metrics &Metrics::instance()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // construction thread-safe.
    static Metrics m;
    return m;
}

Metrics::Metrics()
    : m_startTime(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count())
{
}

void Metrics::request(const std::string &path, int status, std::chrono::duration<double> latency)
{
    const std::string route = routeOf(path);
    const double seconds = latency.count();
    std::lock_guard lock(m_mutex);
    ++m_requests[{route, status}];
    Latency &l = m_latency[route];
    // lower_bound finds the first bound not below the latency, which matches the format's "le".
    // For example, 0.003 s and exactly 0.005 s both land in the 0.005 bucket. Latencies above 5 s
    // find no bucket and are counted only in total, which the +Inf line reports.
    const auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin();
    if (bucket < static_cast<long>(kBuckets.size()))
        ++l.counts[static_cast<std::size_t>(bucket)];
    ++l.total;
    l.sum += seconds;
}

std::string Metrics::text() const
{
    std::string out;
    out += "# HELP vantiro_http_requests_total Requests answered, by route and status.\n"
           "# TYPE vantiro_http_requests_total counter\n";
    std::lock_guard lock(m_mutex);
    for (const auto &[key, n] : m_requests)
        out += "vantiro_http_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second)
            + "\"} " + std::to_string(n) + "\n";
    out += "# HELP vantiro_http_request_duration_seconds Time from a request's arrival to its answer.\n"
           "# TYPE vantiro_http_request_duration_seconds histogram\n";
    for (const auto &[route, l] : m_latency) {
        const std::string name = "vantiro_http_request_duration_seconds";
        const std::string label = "route=\"" + route + "\"";
        unsigned long long cumulative = 0;
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            // The running sum turns the single-bucket counts into the cumulative counts the format
            // requires.
            cumulative += l.counts[i];
            out += name + "_bucket{" + label + ",le=\"" + number(kBuckets[i]) + "\"} " + std::to_string(cumulative)
                + "\n";
        }
        out += name + "_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(l.total) + "\n";
        out += name + "_sum{" + label + "} " + number(l.sum) + "\n";
        out += name + "_count{" + label + "} " + std::to_string(l.total) + "\n";
    }
    out += "# HELP vantiro_database_errors_total Failed database operations.\n"
           "# TYPE vantiro_database_errors_total counter\n"
           "vantiro_database_errors_total "
        + std::to_string(m_databaseErrors.load()) + "\n";
    out += "# HELP vantiro_lockouts_total Sign-in lock-outs started.\n"
           "# TYPE vantiro_lockouts_total counter\n"
           "vantiro_lockouts_total "
        + std::to_string(m_lockOuts.load()) + "\n";
    out += "# HELP vantiro_rate_limited_total Requests and connections refused by a per-address limit.\n"
           "# TYPE vantiro_rate_limited_total counter\n";
    // These names follow the order of the Limit enumerators; the loop runs over m_limited, whose
    // size is Limit::Count.
    static constexpr const char *kLimits[] = {"device_requests", "registrations", "sign_ins", "connections"};
    for (std::size_t i = 0; i < m_limited.size(); ++i)
        out += std::string("vantiro_rate_limited_total{limit=\"") + kLimits[i] + "\"} "
            + std::to_string(m_limited[i].load()) + "\n";
    out += "# HELP process_start_time_seconds Start time of the process since the epoch.\n"
           "# TYPE process_start_time_seconds gauge\n"
           "process_start_time_seconds "
        + [this] { char b[32]; std::snprintf(b, sizeof b, "%.3f", m_startTime); return std::string(b); }() + "\n";
    return out;
}

} // namespace service
