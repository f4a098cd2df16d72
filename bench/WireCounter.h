#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace bench {

// Counts what the program asks of a PostgreSQL server on the wire, where no code of the
// program's own can miscount it: a Unix-socket relay in front of the server, which libpq
// reaches as host = socketFolder(). A round trip is every turn of a conversation from the
// client's bytes to the server's answer; a session is every connection made through it.
class WireCounter {
public:
    // Relays to the server whose socket is in `serverFolder` on `port`, under the same port.
    WireCounter(const QString &serverFolder, int port);
    ~WireCounter();
    WireCounter(const WireCounter &) = delete;
    WireCounter &operator=(const WireCounter &) = delete;

    QString socketFolder() const { return m_folder.path(); }
    // Since the last reset(); sessions counts connections made, open or closed since.
    long roundTrips() const { return m_roundTrips.load(); }
    long sessions() const { return m_sessions.load(); }
    void reset();

private:
    void relay();

    QTemporaryDir m_folder;
    QString m_serverSocket;
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<long> m_roundTrips{0};
    std::atomic<long> m_sessions{0};
    std::thread m_thread;
};

} // namespace bench
