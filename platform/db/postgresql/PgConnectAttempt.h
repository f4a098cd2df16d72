#pragma once

#include "PgConnection.h"
#include "ServerSettings.h"

#include <QByteArrayList>
#include <QString>

#include <chrono>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace db {
class Credentials;
}

namespace db {

// One attempt at a new session on an alias's server that never makes the caller wait: libpq
// connects step by step (PQconnectStartParams, PQconnectPoll) as the event loop finds its
// socket ready, so a host that takes the connection and then says nothing holds up only the
// attempt, never the window. Needs a running event loop in the thread that makes it.
//
// libpq goes through the alias's hosts itself and settles on one as target_session_attrs asks.
// What it cannot do without waiting is give up on a host that does not answer: a host that
// stays silent for `hostTimeout` is passed over here, and the attempt goes on with the hosts
// listed after it, as a blocking connect does after its connect_timeout.
//
// Nobody is asked for a password: the attempt takes libpq's own (~/.pgpass, PGPASSFILE) and,
// when the server wants one, what `credentials` (borrowed; may be null) knows already. A server
// that needs more leaves the attempt failed, for the user's next action to ask.
class PgConnectAttempt {
public:
    enum class State { Pending, Connected, Failed };

    PgConnectAttempt(const QString &alias, const ServerSettings &settings, Credentials *credentials,
                     std::chrono::milliseconds hostTimeout = std::chrono::seconds(PgConnection::connectTimeoutSeconds));
    // Ends a pending attempt (its socket is closed).
    ~PgConnectAttempt();
    PgConnectAttempt(const PgConnectAttempt &) = delete;
    PgConnectAttempt &operator=(const PgConnectAttempt &) = delete;

    State state() const { return m_state; }
    // libpq's words for the last failure, for the log; empty unless Failed.
    const QString &failure() const { return m_failure; }
    // The session, once Connected, settled as PgConnection makes it; null afterwards and in
    // any other state. Raises PgError when the settling statements fail.
    std::unique_ptr<PgConnection> take();

private:
    // Starts libpq on `hosts` and `ports` (the alias's lists, or what is left of them).
    void begin(const QString &hosts, const QString &ports);
    void poll();
    // Waits for what the last poll asked for on libpq's socket, which changes with each host.
    void watchSocket(bool forReading);
    void hostTimedOut();
    void fail(const QString &why);
    void end(State state);
    void dropNotifiers();

    QString m_alias;
    ServerSettings m_settings;
    Credentials *m_credentials = nullptr;  // borrowed
    QByteArrayList m_keys;
    QByteArrayList m_values;
    QString m_password;  // what the credentials knew, once the server asked; null before
    std::chrono::milliseconds m_hostTimeout;
    pg_conn *m_handle = nullptr;  // owned while pending or connected
    int m_socket = -1;
    QString m_hosts;  // the lists libpq was started on: the alias's, or what is left of them
    QString m_ports;
    QString m_host;  // the host and port libpq is at, as it reports them
    QString m_port;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QTimer> m_hostTimer;
    State m_state = State::Pending;
    QString m_failure;
};

} // namespace db
