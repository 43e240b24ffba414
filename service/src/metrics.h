#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace service {

// What the service counts for its operators, written in the Prometheus text
// format: requests by route and status, their latency, database errors,
// lock-outs, rate-limited requests and the start time. One per process.
class Metrics {
public:
    enum class Limit { DeviceRequests, Registrations, SignIns, Connections, Count };

    static Metrics &instance();

    // A request answered: `route` is one of the service's own paths or
    // "other" (so that made-up paths do not make new series).
    void request(const std::string &path, int status, std::chrono::duration<double> latency);
    void databaseError() { m_databaseErrors.fetch_add(1, std::memory_order_relaxed); }
    void lockOut() { m_lockOuts.fetch_add(1, std::memory_order_relaxed); }
    void rateLimited(Limit limit) { m_limited[static_cast<std::size_t>(limit)].fetch_add(1, std::memory_order_relaxed); }

    std::string text() const;

private:
    Metrics();

    static constexpr std::array<double, 12> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1,    2.5,   5};
    struct Latency {
        std::array<unsigned long long, kBuckets.size()> counts{}; // each bucket alone, summed when written
        unsigned long long total = 0;
        double sum = 0;
    };

    double m_startTime;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int>, unsigned long long> m_requests;
    std::map<std::string, Latency> m_latency;
    std::atomic<unsigned long long> m_databaseErrors{0};
    std::atomic<unsigned long long> m_lockOuts{0};
    std::array<std::atomic<unsigned long long>, static_cast<std::size_t>(Limit::Count)> m_limited{};
};

} // namespace service
