#pragma once

#include "ServerSettings.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A PostgreSQL server of the test's own: a new cluster made by initdb in a temporary folder and
// run by pg_ctl, listening only on a Unix socket in that same folder (no TCP port, so it can
// neither clash with nor touch a system cluster). Started by the constructor, stopped and
// removed by the destructor.
//
// As root the cluster is made and run as the unprivileged user `nobody` (the server refuses to
// run as root); the folder then belongs to nobody, and the test process reaches the socket as
// root. The superuser role superuser() logs in without a password; every other role must give
// one (scram-sha-256), so tests can see wrong passwords and unknown roles refused.
//
// Raises EDatabaseError with the server's log when the cluster cannot be made or started.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Stops the server (fast shutdown: sessions are cut, committed work stays) and starts it
    // again on the same cluster, for tests of a server that goes away.
    void stop();
    // Stops the server at once (immediate shutdown: every process quits without a word of
    // farewell, as after a power cut the server recovers from at the next start).
    void stopImmediately();
    void start();
    bool isRunning() const { return m_running; }

    // libpq's host for a Unix socket: the folder holding it.
    QString socketFolder() const;
    int port() const { return 5432; }
    QString superuser() const { return QStringLiteral("reportpad"); }
    // The database initdb makes, which every role may connect to.
    QString database() const { return QStringLiteral("postgres"); }
    // Settings that reach the server as `user` (the superuser when empty).
    db::ServerSettings settings(const QString &user = QString()) const;
    // The server's log so far, for failure messages.
    QString log() const;

private:
    // Runs a PostgreSQL program from the server's bin folder, as `nobody` when we are root.
    void run(const QString &program, const QStringList &arguments, const QString &what);
    void stopWith(const QString &mode);
    QString dataFolder() const;
    QString logFile() const;

    QTemporaryDir m_folder;
    bool m_asNobody = false;
    bool m_running = false;
};

} // namespace testsupport
