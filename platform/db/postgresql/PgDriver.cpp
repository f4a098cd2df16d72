// The PostgreSQL driver: a table in a database on a server, through the libpq kernel
// (PgConnection). Rows are found by the table's integer primary key and read a screenful at a
// time with LIMIT, never counted or loaded whole; every value is bound and every name quoted.
// A session the server dropped is made again at the next action.

#include "PgDriver_p.h"

#include "AliasEntry.h"
#include "Credentials.h"
#include "ServerSettings.h"
#include "PgConnection.h"
#include "PgError.h"
#include "PgTransaction.h"

#include <QCoreApplication>
#include <QtDebug>

#include <libpq-fe.h>

#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace db::pg {

namespace {

class PgDriver : public TableDriver {
public:
    PgDriver(const AliasEntry &entry, const QString &owner, Credentials &credentials)
        : m_alias(entry.name), m_owner(owner), m_credentials(credentials), m_settings(ServerSettings::of(entry)),
          m_where(QCoreApplication::translate("TTable", "the database of alias '%1' on the PostgreSQL server (%2)")
                      .arg(entry.name, m_settings.describe())),
          m_place(QCoreApplication::translate("TTable", "server alias %1 (%2)").arg(entry.name, m_settings.describe()))
    {
        try {
            connect();
        } catch (const PgError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: %2").arg(owner, error.message()));
        }
        // Kept for messages once the session is gone.
        m_host = m_connection->host();
        m_port = m_connection->port();
    }

    QString where() const override { return m_where; }
    QString place() const override { return m_place; }
    bool connectionLost() const override
    {
        return !m_connection || PQstatus(m_connection->handle()) == CONNECTION_BAD;
    }

    TableSchema readSchema(const QString &tableName, const QString &owner) override
    {
        try {
            return readTableSchema(*m_connection, tableName, m_settings.schemaOrDefault(), owner, m_where, m_table);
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
            m_statements = tableStatements(*m_connection, m_table, layout);
            prepareSession();
        } catch (const PgError &error) {
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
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
        refuseCutText(written);
        if (const std::optional<qint64> landed =
                looking([&] {
                    PgWriteRecord record(*m_connection, m_layout.kinds);
                    return m_unanswered.settleInsert(record, written);
                })) {
            return *landed;
        }
        return writing([&](PgTransaction &transaction) {
            if (m_numbersKeys) {
                m_connection->execPrepared(QStringLiteral("numbering"), {m_table.oid});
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
            const PgResult result = m_connection->exec(insertSql(*m_connection, m_table, m_layout, fields), values);
            // No row back: a trigger skipped the insert, and nothing was stored.
            if (result.rowCount() == 0) {
                throw WriteFailure(notTaken());
            }
            const qint64 key = result.text(0, 0).toLongLong();
            const ServerTransaction mine = notifyOthers();
            commit(transaction, [&] { return m_unanswered.insertLost(key, written, mine, lostConnection()); });
            return key;
        });
    }

    bool update(qint64 key, const QVariantList &written, const QVariantList &compared) override
    {
        refuseCutText(written);
        QVariantList against = compared;
        if (looking([&] {
                PgWriteRecord record(*m_connection, m_layout.kinds);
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
        QVariantList binds{key};
        QVariantList against = compared;
        if (looking([&] {
                PgWriteRecord record(*m_connection, m_layout.kinds);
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
        if (!m_connection || PQstatus(m_connection->handle()) == CONNECTION_BAD) {
            return changed;
        }
        // Reads what the server has sent without waiting; notifications that came with the
        // answers to our own statements are queued already.
        if (PQconsumeInput(m_connection->handle()) == 0) {
            return changed;
        }
        const int ownSession = PQbackendPID(m_connection->handle());
        while (PGnotify *notification = PQnotifies(m_connection->handle())) {
            if (notification->be_pid != ownSession) {
                changed = true;
            }
            PQfreemem(notification);
        }
        return changed;
    }

private:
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

    void connect()
    {
        m_connection.reset();
        auto connection = std::make_unique<PgConnection>(m_alias, m_settings, &m_credentials);
        connection->exec(QStringLiteral("SELECT set_config('statement_timeout', $1, false)"),
                         {QString::number(statementTimeoutMs)});
        m_connection = std::move(connection);
    }

    // The session's statements, and whether it may write; again after every new connection.
    void prepareSession()
    {
        for (const PreparedSql &statement : std::as_const(m_statements)) {
            m_connection->prepare(statement.name, statement.sql);
        }
        const PgResult rights = m_connection->exec(
            QStringLiteral("SELECT has_table_privilege($1::oid, 'INSERT') AND has_table_privilege($1::oid, 'UPDATE') "
                           "AND has_table_privilege($1::oid, 'DELETE'), current_setting('transaction_read_only') = "
                           "'on', current_user"),
            {m_table.oid});
        // Every program with the table open listens on the table's channel; a post notifies it in
        // its own transaction, so the others hear of it once it is committed, and only then.
        m_channel = QStringLiteral("reportpad_table_%1").arg(m_table.oid);
        m_connection->exec(QStringLiteral("LISTEN ") + m_connection->quoteIdentifier(m_channel));
        m_readOnlyReason.clear();
        if (rights.value(0, 1).toBool()) {
            m_readOnlyReason = QCoreApplication::translate(
                                   "TTable",
                                   "the PostgreSQL server of alias '%1' takes no changes (it is a read-only server)")
                                   .arg(m_alias);
        } else if (!rights.value(0, 0).toBool()) {
            m_readOnlyReason = QCoreApplication::translate(
                                   "TTable", "user '%1' may not change table '%2' in the database of alias '%3'")
                                   .arg(rights.text(0, 2), m_table.name, m_alias);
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
        const PgResult result =
            m_connection->exec(QStringLiteral("SELECT pg_notify($1, ''), pg_current_xact_id()::text"), {m_channel});
        return ServerTransaction{result.text(0, 1), PQbackendPID(m_connection->handle())};
    }

    void ensureConnected()
    {
        if (!m_connection || PQstatus(m_connection->handle()) == CONNECTION_BAD) {
            reconnect();
        }
    }

    static bool lost(const PgError &error)
    {
        return error.kind() == PgError::Kind::ConnectionLost || error.kind() == PgError::Kind::Unreachable;
    }

    // What the user reads when the server went away: the kernel's words name statements the
    // user never wrote.
    QString lostConnection() const
    {
        return QCoreApplication::translate("TTable",
                                           "the connection to the PostgreSQL server of alias '%1' at host %2, port "
                                           "%3 was lost")
            .arg(m_alias, m_host, m_port);
    }

    // A read; one that finds the session gone tries once more on a new one, as reading twice
    // changes nothing. A server that is still away is said so in one sentence.
    PgResult run(const QString &name, const QVariantList &values)
    {
        try {
            ensureConnected();
            try {
                return m_connection->execPrepared(name, values);
            } catch (const PgError &error) {
                if (error.kind() != PgError::Kind::ConnectionLost) {
                    throw;
                }
            }
            reconnect();
            return m_connection->execPrepared(name, values);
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
            std::optional<PgTransaction> transaction;
            try {
                transaction.emplace(*m_connection);
            } catch (const PgError &error) {
                if (error.kind() != PgError::Kind::ConnectionLost) {
                    throw;
                }
                reconnect();
                transaction.emplace(*m_connection);
            }
            return write(*transaction);
        } catch (const PgError &error) {
            throw writeProblem(error);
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
            return look();
        } catch (const PgError &error) {
            throw writeProblem(error);
        }
    }

    template <class Remember>
    bool changeOne(const QString &name, const QVariantList &binds, Remember &&remember)
    {
        return writing([&](PgTransaction &transaction) {
            const PgResult result = m_connection->execPrepared(name, binds);
            if (result.affectedRows() == 0) {
                return false;
            }
            const ServerTransaction mine = notifyOthers();
            commit(transaction, [&] { return remember(mine); });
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
    QString m_host;
    QString m_port;
    ServerSettings m_settings;
    QString m_where;
    QString m_place;
    ServerTable m_table;
    QString m_readOnlyReason;
    QString m_channel;
    bool m_missedNotifications = false;
    UnansweredWrites m_unanswered;
    TableLayout m_layout;
    QList<FieldKind> m_kinds;
    QStringList m_columns;  // the column of each field
    QList<int> m_writable;  // the fields a post writes, in the order of `written`
    bool m_numbersKeys = false;  // the insert gives the key the next number
    QList<PreparedSql> m_statements;
    std::unique_ptr<PgConnection> m_connection;
};

} // namespace

std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner, Credentials &credentials)
{
    return std::make_unique<PgDriver>(entry, owner, credentials);
}

} // namespace db::pg
