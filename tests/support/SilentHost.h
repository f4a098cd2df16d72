#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testsupport {

// A TCP host on 127.0.0.1 that takes connections and never says a word, as a server that hangs
// or sits behind a firewall that drops its answers. It runs on a thread of its own, so that it
// can note what the test's thread was doing, as a count of `ticks` (borrowed; the test advances
// it from its event loop), when a connection came and when the other side gave it up: ticks
// that stand still between the two are an event loop that stood still meanwhile.
//
// Until listen(), its port refuses connections, as a host that is down does.
class SilentHost {
public:
    explicit SilentHost(const std::atomic<int> &ticks);
    ~SilentHost();
    SilentHost(const SilentHost &) = delete;
    SilentHost &operator=(const SilentHost &) = delete;

    int port() const { return m_port; }
    // From now on connections are taken (and left unanswered).
    void listen();

    struct Visit {
        int arrivedAtTick = 0;
        std::optional<int> leftAtTick;  // none while the other side holds the connection
    };
    std::vector<Visit> visits() const;

private:
    void serve();

    const std::atomic<int> &m_ticks;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};  // a pipe that ends serve()
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Visit> m_visits;  // guarded by m_mutex
};

} // namespace testsupport
