/*
 * Accepts TCP connections on a loopback port and never answers, noting the tick at which each came
 * and went. The constructor only reserves the port; listen() starts the thread that runs serve(),
 * which waits on the wake pipe, the listener and the open clients together. Visits are shared with
 * the caller's thread under m_mutex, and the destructor stops the thread through the pipe.
 */
#include "SilentHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

SilentHost::SilentHost(const std::atomic<int> &ticks) : m_ticks(ticks)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still 0, so bind() lets the system pick a free one and
    // getsockname() reads back which it was.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("the silent host cannot take a port on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

SilentHost::~SilentHost()
{
    if (m_thread.joinable()) {
        // serve() polls without a timeout, so this byte is what wakes it. The join must come
        // before the descriptors are closed, since the thread still uses them.
        const char stop = 0;
        (void)::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_listener);
}

void SilentHost::listen()
{
    if (::listen(m_listener, 16) != 0) {
        throw std::runtime_error("the silent host cannot listen");
    }
    m_thread = std::thread([this] { serve(); });
}

std::vector<SilentHost::Visit> SilentHost::visits() const
{
    const std::lock_guard lock(m_mutex);
    return m_visits;
}

void SilentHost::serve()
{
    std::vector<int> clients;  // the connection of each visit, -1 once the other side left
    for (;;) {
        // The positions are fixed: 0 is the pipe, 1 the listener, and client i stands at i + 2.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (int client : clients) {
            // poll() ignores a negative descriptor and reports no events for it, so a client that
            // left keeps its place and the indexes still match m_visits.
            watched.push_back({client, short(client >= 0 ? POLLIN : 0), 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched[0].revents != 0) {
            break;
        }
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                clients.push_back(client);
                const std::lock_guard lock(m_mutex);
                m_visits.push_back({m_ticks.load(), std::nullopt});
            }
        }
        // A client accepted in this round is not in `watched` yet; the next round polls it.
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            // What the client asks (a startup or SSL request) is read and left unanswered; the
            // end of its stream is the client giving up.
            char buffer[512];
            const ssize_t got = ::recv(watched[i].fd, buffer, sizeof buffer, 0);
            // 0 is an orderly close and -1 an error such as a reset; both count as leaving.
            if (got <= 0) {
                ::close(watched[i].fd);
                clients[i - 2] = -1;
                const std::lock_guard lock(m_mutex);
                m_visits[i - 2].leftAtTick = m_ticks.load();
            }
        }
    }
    // These visits keep an empty leftAtTick, since it is this side that ends them.
    for (int client : clients) {
        if (client >= 0) {
            ::close(client);
        }
    }
}

} // namespace testsupport
