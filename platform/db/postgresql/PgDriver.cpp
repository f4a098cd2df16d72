// The PostgreSQL driver: a table in a database on a server, through the libpq kernel
// (PgConnection). Rows are found by the table's integer primary key and read a screenful at a
// time with LIMIT, never counted or loaded whole; every value is bound and every name quoted.
// A session the server dropped is made again at the next action, or by the watch, which tries
// again by itself with a growing pause while the server is away.
//
// The tables of one alias share one server session (SharedSession): a window that shows the
// same table twice costs the server one backend, and the second table finds the first's schema,
// rights and statements there already.

#include "PgDriver_p.h"

#include "AliasEntry.h"
#include "Credentials.h"
#include "ServerSettings.h"
#include "PgConnectAttempt.h"
#include "PgConnection.h"
#include "PgDatabase.h"
#include "PgError.h"
#include "PgTransaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <libpq-fe.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <optional>
#include <type_traits>
#include <utility>

namespace db::pg {

namespace {

// A sentence of the connection's, to go after a colon.
QString lowerFirst(QString sentence)
{
    if (!sentence.isEmpty()) {
        sentence[0] = sentence.at(0).toLower();
    }
    return sentence;
}

class PgDriver;

// What the server said of a table's rights, once per session.
struct Rights {
    bool mayWrite = false;
    bool serverReadOnly = false;
    QString user;
};

// The server session the tables of one alias share in one thread of the program, and what it
// knows already: which statements it has prepared, which channels it listens on, each table's
// rights, and each table's schema as last read. Made by the first table of the alias to open,
// ended with the last one to close. A session the server drops is made again by whichever
// table finds it gone; every table then prepares again at its next use, and hears that it
// may have missed changes.
class SharedSession {
public:
    SharedSession(const AliasEntry &entry, Credentials &credentials)
        : alias(entry.name), settings(ServerSettings::of(entry)), credentials(credentials)
    {
    }
    ~SharedSession()
    {
        const std::lock_guard<std::mutex> guard(registryMutex());
        const auto there = registry().find(m_key);
        if (there != registry().end() && there->second.expired()) {
            registry().erase(there);
        }
    }
    SharedSession(const SharedSession &) = delete;
    SharedSession &operator=(const SharedSession &) = delete;

    // The session for `entry` that tables resolved through `credentials` (one per db::Session)
    // share in this thread: libpq's sessions are not for two threads at once.
    static std::shared_ptr<SharedSession> of(const AliasEntry &entry, Credentials &credentials)
    {
        const ServerSettings settings = ServerSettings::of(entry);
        QStringList given;
        for (const auto &[key, value] : settings.connectionSettings()) {
            given.append(key + QLatin1Char('=') + value);
        }
        Key key{&credentials, QThread::currentThread(), entry.name, given.join(QLatin1Char('\n'))
                                                                      + QLatin1Char('\n') + settings.schemaOrDefault()};
        const std::lock_guard<std::mutex> guard(registryMutex());
        if (std::shared_ptr<SharedSession> there = registry()[key].lock()) {
            return there;
        }
        auto made = std::make_shared<SharedSession>(entry, credentials);
        made->m_key = key;
        registry()[key] = made;
        return made;
    }

    bool lost() const { return !connection || PQstatus(connection->handle()) == CONNECTION_BAD; }

    // Takes `made` as the session from now on: nothing is prepared or listened on there yet,
    // no read transaction is open, and every table may have missed changes meanwhile.
    void adopt(std::unique_ptr<PgConnection> made, bool missed);

    // Ends the read transaction every table in it shares, before a write or after a failed
    // statement (the server takes nothing more in it); the readers' reads go on each in its
    // own transaction.
    void endReads() noexcept;

    // Hands the notifications the server has sent to the tables on their channels.
    void deliverNotifications();
    // Tells the other tables on `channel` than `writer` of a change it committed: the server
    // does not tell a session of its own notifications apart.
    void changedBy(const PgDriver *writer, const QString &channel);

    QString alias;
    ServerSettings settings;
    Credentials &credentials;  // borrowed from the db::Session
    std::unique_ptr<PgConnection> connection;
    std::unique_ptr<PgConnectAttempt> attempt;  // the watch's, while the session is gone
    quint64 generation = 0;  // counts the sessions made; a table prepares again when it changes
    QString host;  // where the last session was, for messages once it is gone
    QString port;
    QSet<QString> prepared;  // names of the statements prepared in this session
    QSet<QString> listening;  // channels this session listens on
    QHash<QString, Rights> rights;  // by table oid, as this session's server said
    // The schema query's answer by table name as asked, kept for the next table of that name,
    // which checks it along with preparing its statements.
    QHash<QString, QList<QStringList>> schemas;
    std::vector<PgDriver *> tables;  // every open table on it
    std::vector<PgDriver *> readers;  // the tables in its read transaction
    QElapsedTimer reconnectPause;  // the watch's pause between attempts; not running while connected
    qint64 reconnectPauseMs = 0;

private:
    struct Key {
        const Credentials *credentials;
        const QThread *thread;
        QString alias;
        QString settings;
        bool operator<(const Key &other) const
        {
            return std::tie(credentials, thread, alias, settings)
                < std::tie(other.credentials, other.thread, other.alias, other.settings);
        }
    };
    static std::mutex &registryMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<Key, std::weak_ptr<SharedSession>> &registry()
    {
        static std::map<Key, std::weak_ptr<SharedSession>> sessions;
        return sessions;
    }
    Key m_key;
};

class PgDriver : public TableDriver {
public:
    PgDriver(const AliasEntry &entry, const QString &owner, Credentials &credentials)
        : m_alias(entry.name), m_owner(owner), m_credentials(credentials), m_settings(ServerSettings::of(entry)),
          m_where(QCoreApplication::translate("TTable", "the database of alias '%1' on the PostgreSQL server (%2)")
                      .arg(entry.name, m_settings.describe())),
          m_place(QCoreApplication::translate("TTable", "server alias %1 (%2)").arg(entry.name, m_settings.describe()))
    {
        m_shared = SharedSession::of(entry, credentials);
        try {
            if (m_shared->lost()) {
                connect();
            }
        } catch (const PgError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: %2").arg(owner, error.message()));
        }
        m_shared->tables.push_back(this);
    }

    ~PgDriver() override
    {
        endRead();
        std::erase(m_shared->tables, this);
    }

    // Called by the shared session.
    void hear() { m_heard = true; }
    void missed() { m_missedNotifications = true; }
    void leaveRead() { m_reading = false; }
    const QString &channel() const { return m_channel; }

    QString where() const override { return m_where; }
    QString place() const override { return m_place; }
    bool connectionLost() const override
    {
        return m_shared->lost();
    }

    TableSchema readSchema(const QString &tableName, const QString &owner) override
    {
        const QString schemaName = m_settings.schemaOrDefault();
        m_asked = tableName;
        try {
            // A table of that name opened already: its answer is checked along with preparing
            // this one's statements, in the same round trip.
            m_schemaRows = m_shared->schemas.value(tableName);
            m_checkSchema = !m_schemaRows.isEmpty();
            if (m_shared->lost()) {
                connect();
            }
            if (!m_checkSchema) {
                const PgConnection::Step query = schemaQuery(tableName, schemaName);
                try {
                    m_schemaRows = schemaRows(conn().exec(query.sql, query.values));
                } catch (const PgError &error) {
                    // A session the server ended while no table used it.
                    if (error.kind() != PgError::Kind::ConnectionLost) {
                        throw;
                    }
                    connect();
                    m_schemaRows = schemaRows(conn().exec(query.sql, query.values));
                }
            }
            m_schema = schemaFrom(conn(), m_schemaRows, tableName, schemaName, owner, m_where, m_table);
            m_shared->schemas.insert(tableName, m_schemaRows);
            return m_schema;
        } catch (const PgError &error) {
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
        }
    }

    void prepare(const TableLayout &layout, const QString &owner) override
    {
        m_layout = layout;
        m_kinds = layout.kinds;
        m_columns = layout.columns;
        m_writable = layout.writable;
        m_numbersKeys = !layout.assignedKey.isEmpty();
        m_unanswered.setLayout(layout);
        try {
            name(tableStatements(conn(), m_table, layout));
            prepareSession();
        } catch (const PgError &error) {
            if (std::exchange(m_checkSchema, false)) {
                // What the other table read no longer holds: read it again.
                m_shared->schemas.remove(m_asked);
                throw ShapeChanged(error.message());
            }
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
        }
        if (std::exchange(m_checkSchema, false) && m_checkedRows != m_schemaRows) {
            m_shared->schemas.remove(m_asked);
            throw ShapeChanged(QCoreApplication::translate("TTable", "%1: table '%2' in %3 was changed on the server "
                                                                     "while it was opened")
                                   .arg(owner, m_table.name, m_where));
        }
    }

    void beginRead() override
    {
        if (m_reading) {
            return;
        }
        try {
            ensureConnected();
            // The snapshot is taken by the first read in it; READ ONLY, so that nothing of ours
            // can ever be written under it. Another table of the session in one already reads
            // in the same snapshot.
            if (m_shared->readers.empty()) {
                conn().exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            }
            m_shared->readers.push_back(this);
            m_reading = true;
        } catch (const PgError &error) {
            if (!lost(error)) {
                throw EDatabaseError(QCoreApplication::translate("TTable", "%1 cannot read its rows: %2")
                                         .arg(m_owner, error.message()));
            }
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1 cannot read its rows: %2; the program will connect again "
                                                      "at the next action")
                    .arg(m_owner, lostConnection()));
        }
    }

    void endRead() noexcept override
    {
        if (!std::exchange(m_reading, false)) {
            return;
        }
        std::erase(m_shared->readers, this);
        if (m_shared->readers.empty()) {
            m_shared->endReads();
        }
    }

    std::optional<RowData> first() override { return one(QStringLiteral("first"), {}); }
    std::optional<RowData> last() override { return one(QStringLiteral("last"), {}); }
    std::optional<RowData> after(qint64 key) override { return one(QStringLiteral("after"), {key}); }
    std::optional<RowData> before(qint64 key) override { return one(QStringLiteral("before"), {key}); }
    std::optional<RowData> read(qint64 key) override { return one(QStringLiteral("read"), {key}); }
    std::optional<RowData> seek(qint64 key) override { return one(QStringLiteral("seek"), {key}); }

    std::vector<RowData> rows(std::optional<qint64> from, int count, bool forward) override
    {
        const PgResult result = from ? run(forward ? QStringLiteral("rowsAfter") : QStringLiteral("rowsBefore"),
                                           {*from, count})
                                     : run(forward ? QStringLiteral("rowsFirst") : QStringLiteral("rowsLast"), {count});
        std::vector<RowData> rows;
        rows.reserve(size_t(result.rowCount()));
        for (int row = 0; row < result.rowCount(); ++row) {
            rows.push_back(readRow(result, row, m_kinds));
        }
        return rows;
    }

    std::optional<KeyBounds> bounds() override
    {
        const PgResult result = run(QStringLiteral("bounds"), {});
        if (result.rowCount() == 0 || result.isNull(0, 0)) {
            return std::nullopt;
        }
        return KeyBounds{result.text(0, 0).toLongLong(), result.text(0, 1).toLongLong()};
    }

    qint64 insert(const QVariantList &written) override
    {
        m_shared->endReads();
        refuseCutText(written);
        if (const std::optional<qint64> landed =
                looking([&] {
                    PgWriteRecord record(conn(), m_layout.kinds, m_names);
                    return m_unanswered.settleInsert(record, written);
                })) {
            return *landed;
        }
        return writing([&](PgTransaction &transaction) {
            if (m_numbersKeys) {
                conn().execPrepared(m_names.value(QStringLiteral("numbering")), {m_table.oid});
            }
            // A field left empty is not named, so the table's own default fills it, as for the
            // columns the layout does not know.
            QList<int> fields;
            QVariantList values;
            for (qsizetype i = 0; i < written.size(); ++i) {
                if (!written.at(i).isNull()) {
                    fields.append(m_layout.writable.at(i));
                    values.append(written.at(i));
                }
            }
            const PgResult result = conn().exec(insertSql(conn(), m_table, m_layout, fields), values);
            // No row back: a trigger skipped the insert, and nothing was stored.
            if (result.rowCount() == 0) {
                throw WriteFailure(notTaken());
            }
            const qint64 key = result.text(0, 0).toLongLong();
            const ServerTransaction mine = notifyOthers();
            commit(transaction, [&] { return m_unanswered.insertLost(key, written, mine, lostConnection()); });
            m_shared->changedBy(this, m_channel);
            return key;
        });
    }

    bool update(qint64 key, const QVariantList &written, const QVariantList &compared) override
    {
        m_shared->endReads();
        refuseCutText(written);
        QVariantList against = compared;
        if (looking([&] {
                PgWriteRecord record(conn(), m_layout.kinds, m_names);
                return m_unanswered.settleChange(record, key, written, against);
            })) {
            return true;
        }
        QVariantList binds = written;
        binds.append(key);
        binds.append(against);
        return changeOne(QStringLiteral("update"), binds, [&](const ServerTransaction &mine) {
            return m_unanswered.updateLost(key, written, mine, lostConnection());
        });
    }

    bool remove(qint64 key, const QVariantList &compared) override
    {
        m_shared->endReads();
        QVariantList binds{key};
        QVariantList against = compared;
        if (looking([&] {
                PgWriteRecord record(conn(), m_layout.kinds, m_names);
                return m_unanswered.settleChange(record, key, std::nullopt, against);
            })) {
            return true;
        }
        binds.append(against);
        return changeOne(QStringLiteral("remove"), binds, [&](const ServerTransaction &mine) {
            return m_unanswered.removeLost(key, mine, lostConnection());
        });
    }

    bool holds(qint64 key, const QVariantList &compared) override
    {
        QVariantList binds{key};
        binds.append(compared);
        return run(QStringLiteral("holds"), binds).rowCount() > 0;
    }

    QString readOnlyReason() const override { return m_readOnlyReason; }

    bool changedElsewhere() override
    {
        bool changed = std::exchange(m_missedNotifications, false);
        // Reads what the server has sent without waiting; notifications that came with the
        // answers to our own statements are queued already. A server that went away shows
        // here as a session that cannot read.
        if (!m_shared->lost() && PQconsumeInput(conn().handle()) == 0) {
            m_shared->connection.reset();
        }
        if (m_shared->lost()) {
            // Nobody would tell this program what others post while it has no session, and the
            // views would go on showing what was there before the server went away: the watch
            // connects again by itself, and once it is back everything shown is read again.
            // Until then it says nothing changed, whatever it knows: a re-read now would only
            // make a session of its own, and wait for it.
            m_missedNotifications = changed;
            return watchReconnect();
        }
        m_shared->deliverNotifications();
        return std::exchange(m_heard, false) || changed;
    }

private:
    // A new session from the watch, no sooner than the pause since the last failed attempt
    // allows; the pause doubles with each failure, so that a server away for long is not asked
    // twice a second by every program in the office. True once a session is there again.
    bool watchReconnect()
    {
        SharedSession &shared = *m_shared;
        if (!shared.attempt) {
            if (shared.reconnectPause.isValid() && shared.reconnectPause.elapsed() < shared.reconnectPauseMs) {
                return false;
            }
            // The window goes on while the attempt waits for the server; the watch comes back
            // for the result at its next look.
            shared.attempt = std::make_unique<PgConnectAttempt>(m_alias, m_settings, &m_credentials);
            return false;
        }
        switch (shared.attempt->state()) {
        case PgConnectAttempt::State::Pending:
            return false;
        case PgConnectAttempt::State::Failed:
            break;
        case PgConnectAttempt::State::Connected:
            try {
                adopt(shared.attempt->take());
                shared.attempt.reset();
                prepareSession();
            } catch (const PgError &) {
                shared.attempt.reset();
                shared.connection.reset();
                break;
            }
            shared.reconnectPause.invalidate();
            shared.reconnectPauseMs = minReconnectPauseMs;
            // The other tables read again at their next look.
            m_missedNotifications = false;
            return true;
        }
        shared.attempt.reset();
        shared.reconnectPauseMs = shared.reconnectPause.isValid()
            ? std::min(2 * shared.reconnectPauseMs, maxReconnectPauseMs)
            : minReconnectPauseMs;
        shared.reconnectPause.start();
        return false;
    }

    // The server keeps no NUL character in text, and libpq would send a value only up to it: a
    // post that cut the user's text and said it was saved would be worse than a refusal.
    void refuseCutText(const QVariantList &written) const
    {
        for (qsizetype i = 0; i < written.size() && i < m_writable.size(); ++i) {
            const QVariant &value = written.at(i);
            if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0))) {
                throw WriteFailure(QCoreApplication::translate("TTable",
                                                               "field '%1' holds a NUL character, which the "
                                                               "PostgreSQL server cannot keep in text; remove it "
                                                               "and post again")
                                       .arg(m_columns.value(m_writable.at(i))));
            }
        }
    }

    // A session made here, waiting for the server: for opening the table and for an action the
    // user started, which may wait. One the watch has made meanwhile is taken as it is, and one
    // it is still waiting for is given up, as this one asks the same servers.
    void connect()
    {
        SharedSession &shared = *m_shared;
        shared.connection.reset();
        if (shared.attempt && shared.attempt->state() == PgConnectAttempt::State::Connected) {
            std::unique_ptr<PgConnection> made = shared.attempt->take();
            shared.attempt.reset();
            adopt(std::move(made));
            return;
        }
        shared.attempt.reset();
        adopt(std::make_unique<PgConnection>(m_alias, m_settings, &m_credentials));
    }

    void adopt(std::unique_ptr<PgConnection> connection)
    {
        m_shared->connection.reset();
        connection->exec(QStringLiteral("SELECT set_config('statement_timeout', $1, false)"),
                         {QString::number(statementTimeoutMs)});
        // Every table but the one that made it may have missed changes while there was no
        // session; this one says so itself, as the caller decides.
        m_shared->adopt(std::move(connection), true);
        m_missedNotifications = false;
    }

    PgConnection &conn() const { return *m_shared->connection; }

    // Gives the statements their names in the session: the same statement of two tables is
    // prepared once.
    void name(const QList<PreparedSql> &statements)
    {
        m_statements.clear();
        m_names.clear();
        for (const PreparedSql &statement : statements) {
            const QString name = QStringLiteral("rp_")
                + QString::fromLatin1(
                      QCryptographicHash::hash(statement.sql.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
            m_names.insert(statement.name, name);
            m_statements.append({name, statement.sql});
        }
    }

    // The session's statements, and whether it may write; again after every new connection.
    // Whatever the session lacks of it (statements, rights, LISTEN) goes in one round trip,
    // with the check of a schema another table read; all of it, when another table of the
    // session prepared it already.
    void prepareSession()
    {
        SharedSession &shared = *m_shared;
        m_generation = shared.generation;
        m_channel = QStringLiteral("reportpad_table_%1").arg(m_table.oid);
        std::vector<PgConnection::Step> steps;
        const auto add = [&](PgConnection::Step step) {
            steps.push_back(std::move(step));
            return steps.size() - 1;
        };
        std::optional<std::size_t> check;
        if (m_checkSchema) {
            check = add(schemaQuery(m_asked, m_settings.schemaOrDefault()));
        }
        QStringList preparing;
        for (const PreparedSql &statement : std::as_const(m_statements)) {
            if (!shared.prepared.contains(statement.name) && !preparing.contains(statement.name)) {
                add({statement.sql, {}, statement.name});
                preparing.append(statement.name);
            }
        }
        std::optional<std::size_t> rightsAt;
        if (!shared.rights.contains(m_table.oid)) {
            rightsAt = add({QStringLiteral("SELECT has_table_privilege($1::oid, 'INSERT') AND has_table_privilege($1::oid, "
                                           "'UPDATE') AND has_table_privilege($1::oid, 'DELETE'), "
                                           "current_setting('transaction_read_only') = 'on', current_user, "
                                           "pg_is_in_recovery()"),
                            {m_table.oid},
                            {}});
        }
        // Every program with the table open listens on the table's channel; a post notifies it in
        // its own transaction, so the others hear of it once it is committed, and only then.
        // A standby takes no LISTEN, and nobody can post on it anyway: the rows it shows change
        // only by what the primary sends, which tells no one. A server that does not say
        // whether it is one is asked first.
        const char *standby = PQparameterStatus(conn().handle(), "in_hot_standby");
        const bool listen = !shared.listening.contains(m_channel);
        if (listen && standby && qstrcmp(standby, "on") != 0) {
            add({QStringLiteral("LISTEN ") + conn().quoteIdentifier(m_channel), {}, {}});
            shared.listening.insert(m_channel);  // taken back below when the round trip fails
        }
        std::vector<PgResult> results;
        if (!steps.empty()) {
            try {
                results = conn().pipeline(steps);
            } catch (const PgError &) {
                shared.listening.remove(m_channel);
                throw;
            }
        }
        for (const QString &name : std::as_const(preparing)) {
            shared.prepared.insert(name);
        }
        if (check) {
            m_checkedRows = schemaRows(results.at(*check));
        }
        if (rightsAt) {
            const PgResult &rights = results.at(*rightsAt);
            shared.rights.insert(m_table.oid, Rights{rights.value(0, 0).toBool(), rights.value(0, 1).toBool(),
                                                     rights.text(0, 2)});
            if (listen && !standby && !rights.value(0, 3).toBool()) {
                conn().exec(QStringLiteral("LISTEN ") + conn().quoteIdentifier(m_channel));
                shared.listening.insert(m_channel);
            }
        }
        const Rights rights = shared.rights.value(m_table.oid);
        m_readOnlyReason.clear();
        m_serverReadOnly = rights.serverReadOnly;
        if (m_serverReadOnly) {
            m_readOnlyReason = QCoreApplication::translate(
                                   "TTable",
                                   "the PostgreSQL server of alias '%1' takes no changes (it is a read-only server)")
                                   .arg(m_alias);
        } else if (!rights.mayWrite) {
            m_readOnlyReason = QCoreApplication::translate(
                                   "TTable", "user '%1' may not change table '%2' in the database of alias '%3'")
                                   .arg(rights.user, m_table.name, m_alias);
        }
    }

    // A session that the server ended (restarted, or cut while idle) is made anew.
    void reconnect()
    {
        connect();
        prepareSession();
        // What others posted while there was no session went unheard.
        m_missedNotifications = true;
    }

    // Tells the other programs on the table, in the write's transaction; and, in the same
    // round trip, which transaction that is, for finding out later how it ended should its
    // COMMIT go unanswered.
    ServerTransaction notifyOthers()
    {
        // A table with the watch trigger (reportpad-db watch) tells the channel itself, of every
        // program's change; a second notice of ours would only cost the server.
        const PgResult result = conn().exec(
            QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = $2::oid AND "
                           "tgname = $3 AND tgenabled <> 'D') THEN pg_notify($1, '') END, pg_current_xact_id()::text"),
            {m_channel, m_table.oid, PgDatabase::watchTrigger()});
        return ServerTransaction{result.text(0, 1), PQbackendPID(conn().handle())};
    }

    void ensureConnected()
    {
        if (m_shared->lost()) {
            reconnect();
        } else if (m_generation != m_shared->generation) {
            // Another table of the session made it anew.
            prepareSession();
        }
    }

    static bool lost(const PgError &error)
    {
        // A server that takes no writes while a standby is promoted reads as gone, too: the
        // program is between servers.
        return error.kind() == PgError::Kind::ConnectionLost || error.kind() == PgError::Kind::Unreachable
            || error.kind() == PgError::Kind::ReadOnly;
    }

    // What the user reads when the server went away: the kernel's words name statements the
    // user never wrote.
    QString lostConnection() const
    {
        return QCoreApplication::translate("TTable",
                                           "the connection to the PostgreSQL server of alias '%1' at host %2, port "
                                           "%3 was lost")
            .arg(m_alias, m_shared->host, m_shared->port);
    }

    // A read; one that finds the session gone tries once more on a new one, as reading twice
    // changes nothing. A server that is still away is said so in one sentence.
    PgResult run(const QString &name, const QVariantList &values)
    {
        try {
            ensureConnected();
            try {
                return conn().execPrepared(m_names.value(name), values);
            } catch (const PgError &error) {
                // The server takes nothing more in a transaction a statement failed in: the
                // reads go on without the snapshot.
                m_shared->endReads();
                if (planOutdated(error)) {
                    replan();
                    return conn().execPrepared(m_names.value(name), values);
                }
                if (error.kind() != PgError::Kind::ConnectionLost) {
                    throw;
                }
            }
            reconnect();
            return conn().execPrepared(m_names.value(name), values);
        } catch (const PgError &error) {
            if (!lost(error)) {
                throw;
            }
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1 cannot read its rows: %2; the program will connect again "
                                                      "at the next action")
                    .arg(m_owner, lostConnection()));
        }
    }

    std::optional<RowData> one(const QString &name, const QVariantList &values)
    {
        const PgResult result = run(name, values);
        if (result.rowCount() == 0) {
            return std::nullopt;
        }
        return readRow(result, 0, m_kinds);
    }

    // Runs a write in a transaction of its own. The server may have ended an idle session; then
    // BEGIN fails, nothing of the write was sent, and it goes to a new session. Once a
    // statement of the write has gone out, a lost session ends the write with a failure.
    template <class Write>
    std::invoke_result_t<Write &, PgTransaction &> writing(Write &&write)
    {
        try {
            ensureConnected();
            // A server that came back read-only (a demoted primary, or one an administrator
            // made so) is never sent a write; a new session may find the one that takes them.
            if (m_serverReadOnly) {
                reconnect();
                refuseReadOnly();
            }
            std::optional<PgTransaction> transaction;
            try {
                transaction.emplace(conn());
            } catch (const PgError &error) {
                if (error.kind() != PgError::Kind::ConnectionLost) {
                    throw;
                }
                reconnect();
                refuseReadOnly();
                transaction.emplace(conn());
            }
            return write(*transaction);
        } catch (const PgError &error) {
            throw writeProblem(error);
        }
    }

    void refuseReadOnly() const
    {
        if (m_serverReadOnly) {
            throw WriteFailure(
                QCoreApplication::translate("TTable", "%1; your values are kept, post again when it takes changes")
                    .arg(m_readOnlyReason));
        }
    }

    // COMMIT went out and no answer came: the write may be stored or not. `remember` keeps it
    // for the next write of the row to look for, and says so.
    template <class Remember>
    static void commit(PgTransaction &transaction, Remember &&remember)
    {
        try {
            transaction.commit();
        } catch (const PgError &error) {
            if (error.kind() != PgError::Kind::ConnectionLost) {
                throw;
            }
            throw remember();
        }
    }

    // A look at the server before a write; its failure is the write's.
    template <class Look>
    std::invoke_result_t<Look &> looking(Look &&look)
    {
        try {
            ensureConnected();
            try {
                return look();
            } catch (const PgError &error) {
                if (!planOutdated(error)) {
                    throw;
                }
            }
            replan();
            return look();
        } catch (const PgError &error) {
            throw writeProblem(error);
        }
    }

    // A column's type was changed on the server (ALTER TABLE ... TYPE): the server will not run
    // a prepared read whose rows would come in another shape than when it was prepared, and
    // says so with this SQLSTATE, which no other failure of our prepared statements has.
    static bool planOutdated(const PgError &error)
    {
        return error.sqlState() == QStringLiteral("0A000");
    }

    // Reads the table's columns again and, when the fields still fit them, prepares the
    // session's statements anew; otherwise raises ShapeChanged naming the column.
    void replan()
    {
        ServerTable table;
        const TableSchema now =
            readTableSchema(conn(), m_table.name, m_settings.schemaOrDefault(), m_owner, m_where, table);
        for (const QString &name : std::as_const(m_columns)) {
            const auto find = [&](const TableSchema &schema) -> const Column * {
                for (const Column &column : schema.columns) {
                    if (column.name == name) {
                        return &column;
                    }
                }
                return nullptr;
            };
            const Column *before = find(m_schema);
            const Column *after = find(now);
            if (!after) {
                throw ShapeChanged(QCoreApplication::translate("TTable",
                                                               "%1: column '%2' of table '%3' in %4 was removed on "
                                                               "the server; the table is opened again")
                                       .arg(m_owner, name, m_table.name, m_where));
            }
            if (before && (before->kind != after->kind || before->generated != after->generated)) {
                throw ShapeChanged(QCoreApplication::translate("TTable",
                                                               "%1: column '%2' of table '%3' in %4 was changed on "
                                                               "the server from %5 to %6; the table is opened again")
                                       .arg(m_owner, name, m_table.name, m_where, before->type, after->type));
            }
        }
        m_schema = now;
        m_table = table;
        m_shared->schemas.remove(m_asked);
        // The session's other tables share these statements (the same text, prepared once):
        // they are made anew for all of them, as the fields of each fit the columns alike.
        std::vector<PgConnection::Step> steps;
        for (const PreparedSql &statement : std::as_const(m_statements)) {
            if (m_shared->prepared.remove(statement.name)) {
                steps.push_back({QStringLiteral("DEALLOCATE ") + conn().quoteIdentifier(statement.name), {}, {}});
            }
        }
        name(tableStatements(conn(), m_table, m_layout));
        for (const PreparedSql &statement : std::as_const(m_statements)) {
            steps.push_back({statement.sql, {}, statement.name});
        }
        conn().pipeline(steps);
        for (const PreparedSql &statement : std::as_const(m_statements)) {
            m_shared->prepared.insert(statement.name);
        }
    }

    template <class Remember>
    bool changeOne(const QString &name, const QVariantList &binds, Remember &&remember)
    {
        return writing([&](PgTransaction &transaction) {
            const PgResult result = conn().execPrepared(m_names.value(name), binds);
            if (result.affectedRows() == 0) {
                return false;
            }
            const ServerTransaction mine = notifyOthers();
            commit(transaction, [&] { return remember(mine); });
            m_shared->changedBy(this, m_channel);
            return true;
        });
    }

    WriteFailure writeProblem(const PgError &error) const
    {
        switch (error.kind()) {
        case PgError::Kind::LockTimeout:
            return WriteFailure(QCoreApplication::translate("TTable",
                                               "another workstation is changing the same rows of the database of "
                                               "alias '%1'; try again when "
                      "it has finished")
                .arg(m_alias));
        case PgError::Kind::Cancelled:
            return WriteFailure(QCoreApplication::translate(
                                    "TTable", "the PostgreSQL server of alias '%1' did not finish in time; try again")
                                    .arg(m_alias));
        case PgError::Kind::ConnectionLost:
        case PgError::Kind::Unreachable:
            return WriteFailure(
                QCoreApplication::translate("TTable", "%1; your values are kept, post again when the server is back")
                    .arg(lostConnection()),
                lostConnection());
        case PgError::Kind::ReadOnly:
            return WriteFailure(QCoreApplication::translate("TTable", "%1; your values are kept, post again when a "
                                                                      "server takes changes")
                                    .arg(lowerFirst(error.message())));
        case PgError::Kind::Refused:
        case PgError::Kind::BadSettings:
            break;
        case PgError::Kind::Statement:
            // The statement is ours, not the user's: the log gets it, the user the server's
            // reason.
            if (!error.reason().isEmpty()) {
                qWarning().noquote() << error.message();
                return WriteFailure(QCoreApplication::translate("TTable", "table '%1' in %2 refused the change: %3")
                                        .arg(m_table.name, m_where, error.reason()));
            }
            break;
        }
        return WriteFailure(error.message());
    }

    QString m_alias;
    QString m_owner;
    Credentials &m_credentials;  // borrowed from the session
    ServerSettings m_settings;
    QString m_where;
    QString m_place;
    ServerTable m_table;
    TableSchema m_schema;  // the columns as the fields were matched to them
    QString m_readOnlyReason;
    bool m_serverReadOnly = false;  // the session's server takes no writes at all
    QString m_channel;
    bool m_missedNotifications = false;
    bool m_heard = false;  // a notification on the table's channel came since the last look
    bool m_reading = false;  // in the session's read transaction
    // The watch's pause between attempts to reach a server that went away.
    static constexpr qint64 minReconnectPauseMs = 500;
    static constexpr qint64 maxReconnectPauseMs = 30000;
    UnansweredWrites m_unanswered;
    TableLayout m_layout;
    QList<FieldKind> m_kinds;
    QStringList m_columns;  // the column of each field
    QList<int> m_writable;  // the fields a post writes, in the order of `written`
    bool m_numbersKeys = false;  // the insert gives the key the next number
    QList<PreparedSql> m_statements;  // under their names in the session
    QHash<QString, QString> m_names;  // the session's name of each statement (tableStatements())
    QString m_asked;  // the table's name as opened
    QList<QStringList> m_schemaRows;  // the schema query's answer the fields were matched to
    bool m_checkSchema = false;  // that answer came from another table, for prepare() to check
    QList<QStringList> m_checkedRows;  // the answer of that check
    quint64 m_generation = 0;  // the shared session's, when this table last prepared
    std::shared_ptr<SharedSession> m_shared;
};

void SharedSession::adopt(std::unique_ptr<PgConnection> made, bool missed)
{
    connection = std::move(made);
    ++generation;
    // Kept for messages once the session is gone: where it was, of the hosts the alias lists.
    host = connection->host();
    port = connection->port();
    prepared.clear();
    listening.clear();
    rights.clear();
    for (PgDriver *table : readers) {
        table->leaveRead();
    }
    readers.clear();
    if (missed) {
        for (PgDriver *table : tables) {
            table->missed();
        }
    }
}

void SharedSession::endReads() noexcept
{
    for (PgDriver *table : readers) {
        table->leaveRead();
    }
    readers.clear();
    // A new session since the BEGIN has no transaction to end.
    if (lost() || PQtransactionStatus(connection->handle()) == PQTRANS_IDLE) {
        return;
    }
    try {
        connection->exec(QStringLiteral("ROLLBACK"));
    } catch (const PgError &) {
        // Nothing was written in it; the server ends it with the session at the latest.
    }
}

void SharedSession::deliverNotifications()
{
    if (lost()) {
        return;
    }
    // Our own posts notify this very session too: changedBy() has told the other tables of
    // them already, and the one that posted shows what it wrote.
    const int own = PQbackendPID(connection->handle());
    while (PGnotify *notification = PQnotifies(connection->handle())) {
        if (notification->be_pid != own) {
            const QString channel = QString::fromUtf8(notification->relname);
            for (PgDriver *table : tables) {
                if (table->channel() == channel) {
                    table->hear();
                }
            }
        }
        PQfreemem(notification);
    }
}

void SharedSession::changedBy(const PgDriver *writer, const QString &channel)
{
    for (PgDriver *table : tables) {
        if (table != writer && table->channel() == channel) {
            table->hear();
        }
    }
}

} // namespace

std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner, Credentials &credentials)
{
    return std::make_unique<PgDriver>(entry, owner, credentials);
}

} // namespace db::pg
