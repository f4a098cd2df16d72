/*
 * Stands between clients and a server on Unix sockets, copying bytes both ways while it counts
 * connections and turns. The constructor sets up the listening socket and a stop pipe, then starts
 * one thread in relay(), which alone handles the relayed connections. The counters are atomic, so
 * other threads can read or reset them meanwhile. The destructor wakes the thread through the pipe
 * and joins it before closing the descriptors it polls.
 */
#include "WireCounter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bench {

namespace {

sockaddr_un socketAddress(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The >= keeps one byte for the terminating zero, which the zero-filled address supplies: a
    // 108-byte sun_path takes at most 107 bytes.
    if (std::size_t(encoded.size()) >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + encoded.toStdString());
    }
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return address;
}

// Writes all of `data`; false when the other end is gone.
bool writeAll(int fd, const char *data, ssize_t size)
{
    // A write may take only part of the data, so the loop moves on by what was accepted.
    while (size > 0) {
        const ssize_t written = write(fd, data, std::size_t(size));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// One relayed connection: the client's end, the server's end, and who spoke last.
struct Conversation {
    // After end() both are -1, which marks the entry for removal.
    int client = -1;
    int server = -1;
    bool clientSpokeLast = false;
};

} // namespace

WireCounter::WireCounter(const QString &serverFolder, int port)
    : m_serverSocket(QStringLiteral("%1/.s.PGSQL.%2").arg(serverFolder).arg(port))
{
    if (!m_folder.isValid()) {
        throw std::runtime_error("cannot make the relay's folder");
    }
    // libpq derives the socket's file name from the port, so with port 5432 both folders hold
    // .s.PGSQL.5432 and a client changes only its host.
    const sockaddr_un address = socketAddress(QStringLiteral("%1/.s.PGSQL.%2").arg(m_folder.path()).arg(port));
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || listen(m_listener, 16) != 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot start the relay: ") + std::strerror(errno));
    }
    m_thread = std::thread([this] { relay(); });
}

WireCounter::~WireCounter()
{
    const char stop = 0;
    (void)!write(m_stopPipe[1], &stop, 1);
    m_thread.join();
    close(m_listener);
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

void WireCounter::reset()
{
    // Open conversations keep their state: an answer still due now counts toward the new total.
    m_roundTrips = 0;
    m_sessions = 0;
}

void WireCounter::relay()
{
    std::vector<Conversation> conversations;
    const auto end = [](Conversation &c) {
        close(c.client);
        close(c.server);
        c.client = c.server = -1;
    };
    for (;;) {
        // Rebuilt each round: slots 0 and 1 are fixed, and conversation i has its client at 2 + 2i
        // and its server at 3 + 2i.
        std::vector<pollfd> watched{{m_stopPipe[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Conversation &c : conversations) {
            watched.push_back({c.client, POLLIN, 0});
            watched.push_back({c.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
        if (watched[1].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const sockaddr_un address = socketAddress(m_serverSocket);
                const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (server >= 0 && connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                    conversations.push_back({client, server, false});
                    ++m_sessions;
                } else {
                    close(client);
                    if (server >= 0) {
                        close(server);
                    }
                }
            }
        }
        char buffer[65536];
        // A conversation accepted this round has no slot yet. With one old and one new, watched
        // holds 4 entries, so i = 1 fails 5 < 4 and waits for the next poll.
        for (std::size_t i = 0; i < conversations.size() && 2 + 2 * i + 1 < watched.size(); ++i) {
            Conversation &c = conversations[i];
            for (const bool fromClient : {true, false}) {
                const pollfd &ready = watched[2 + 2 * i + (fromClient ? 0 : 1)];
                if (c.client < 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                const ssize_t got = read(fromClient ? c.client : c.server, buffer, sizeof buffer);
                if (got <= 0) {
                    end(c);
                    continue;
                }
                // The server answering what the client last sent closes one round trip; counted
                // before the client can read the answer and go on.
                if (!fromClient && c.clientSpokeLast) {
                    ++m_roundTrips;
                }
                // An answer arriving in several reads counts once, since its first piece clears
                // the flag.
                c.clientSpokeLast = fromClient;
                if (!writeAll(fromClient ? c.server : c.client, buffer, got)) {
                    end(c);
                }
            }
        }
        // Removal waits until the pass is over, because erasing earlier would shift the indexes
        // away from their slots in watched.
        std::erase_if(conversations, [](const Conversation &c) { return c.client < 0; });
    }
    for (Conversation &c : conversations) {
        end(c);
    }
}

} // namespace bench
