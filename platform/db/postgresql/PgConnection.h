#pragma once

#include "PgResult.h"
#include "ServerSettings.h"

#include <QByteArrayList>
#include <QString>
#include <QVariantList>

#include <utility>
#include <vector>

struct pg_conn;

namespace db {
class Credentials;
}

namespace db {

// One session on the PostgreSQL server an alias names, through libpq. Owns the session and
// ends it on destruction. Every failure raises a PgError whose sentence names the alias and,
// where it helps, the host, port and user; never a password. libpq reads one from ~/.pgpass,
// PGPASSFILE or PGPASSWORD by itself; when none is there, Credentials offers the keyring's and
// asks the user.
//
// Values are always bound ($1, $2 ... in the SQL), never pasted into it; identifiers go
// through quoteIdentifier().
class PgConnection {
public:
    // How long a statement waits for a lock another session holds before it fails with
    // PgError::Kind::LockTimeout, so that a window never freezes behind another workstation.
    static constexpr int defaultLockTimeoutMs = 5000;
    // How long connecting waits for a host that does not answer. It takes the place of a
    // connect_timeout in libpq's service file.
    static constexpr int connectTimeoutSeconds = 10;

    // `credentials` (borrowed; may be null: then libpq's own files alone give a password) is
    // asked when the server wants a password libpq did not find.
    PgConnection(const QString &alias, const ServerSettings &settings, Credentials *credentials = nullptr);
    // Takes over `connected` (owned from now on), a session PgConnectAttempt made, and settles it
    // as the constructor above does.
    PgConnection(const QString &alias, pg_conn *connected);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    pg_conn *handle() const { return m_handle; }
    const QString &alias() const { return m_alias; }
    // Where libpq connected, as it resolved the settings (a socket's host is its folder).
    QString host() const;
    QString port() const;
    QString user() const;

    // Runs `sql` with `values` bound to $1..$n. An invalid or null QVariant binds NULL; bool binds
    // true/false; QByteArray binds bytes; anything else binds its text.
    PgResult exec(const QString &sql, const QVariantList &values = {});
    // Prepares `sql` under `name` for this session, and runs it with values bound as exec() does.
    void prepare(const QString &name, const QString &sql);
    PgResult execPrepared(const QString &name, const QVariantList &values = {});

    // One step of a pipeline: a statement prepared under `name` (when `prepare`), or `sql` run
    // with `values` bound as exec() binds them.
    struct Step {
        QString sql;
        QVariantList values;
        QString name;  // set: `sql` is prepared under it, nothing run
    };
    // Sends every step at once and reads their answers, in one round trip to the server instead
    // of one each (libpq's pipeline mode); the results come in step order. A step that fails
    // raises as exec() or prepare() would, once the server has answered the rest (which it
    // skips).
    std::vector<PgResult> pipeline(const std::vector<Step> &steps);

    // `name` as a quoted identifier ("项目", "a""b"), safe to put in SQL text.
    QString quoteIdentifier(const QString &name) const;

    // Changes how long statements wait for a lock (milliseconds; 0 waits for ever).
    void setLockTimeout(int milliseconds);

    // The settings every session of an alias is made with, as libpq's keys and values in
    // matching order: the alias's own, then how long to wait, the encoding and our name.
    static std::pair<QByteArrayList, QByteArrayList> parameters(const ServerSettings &settings);
    // Calls one of libpq's connect calls (PQconnectdbParams, PQconnectStartParams) with these
    // settings. `password`, when not null, goes to it as a setting of the call, never into a
    // connection string or the environment, and is wiped from memory once the call returned.
    using ConnectCall = pg_conn *(*)(const char *const *, const char *const *, int);
    static pg_conn *connectWith(ConnectCall call, const QByteArrayList &keys, const QByteArrayList &values,
                                const QString &password);

private:
    // The session's own settings, once it is there.
    void settle();
    // Raises the PgError that says why the attempt `failed` (which it ends) did not connect.
    [[noreturn]] void raiseRefusal(pg_conn *failed, const QByteArrayList &keys, const QByteArrayList &values);
    // Raises the PgError for a failed statement: the result's SQLSTATE, or a lost session.
    [[noreturn]] void raise(const PgResult &result, const QString &what) const;
    // `result` when it succeeded; raises otherwise.
    PgResult checked(PgResult result, const QString &what) const;

    pg_conn *m_handle = nullptr;
    QString m_alias;
    int m_lockTimeoutMs = 0;
};

} // namespace db
