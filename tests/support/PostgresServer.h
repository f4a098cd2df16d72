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
    // A streaming standby of `primary` (borrowed, running): a copy made by pg_basebackup -R,
    // with a socket folder of its own, read-only until promote().
    struct Standby {};
    PostgresServer(const PostgresServer &primary, Standby);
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
    // Makes a standby take writes from now on (pg_ctl promote), as after its primary failed.
    void promote();
    // Throws this server's cluster away and makes it, under the same socket folder, a new
    // standby of `primary`: what an administrator does with a failed primary once its standby
    // has taken over.
    void rejoinAsStandbyOf(const PostgresServer &primary);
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
    // Runs `sql` in database `database` with the server's own psql, as the superuser, as a
    // user at a console does (-v ON_ERROR_STOP=1: a failing statement ends psql). Returns what
    // psql printed; raises EDatabaseError with it when psql fails.
    QString psql(const QString &database, const QString &sql) const;

private:
    // Runs a PostgreSQL program from the server's bin folder, as `nobody` when we are root.
    void run(const QString &program, const QStringList &arguments, const QString &what);
    // The same, returning what the program printed.
    QString output(const QString &program, const QStringList &arguments, const QString &what) const;
    void stopWith(const QString &mode);
    void prepareFolder();
    void copyFrom(const PostgresServer &primary);
    // The server's own socket folder and port, and who may log in how.
    void configure();
    QString dataFolder() const;
    QString logFile() const;

    QTemporaryDir m_folder;
    bool m_asNobody = false;
    bool m_running = false;
};

} // namespace testsupport
