#pragma once

// Internal to platform_db, not for programs: the driver for a table in a PostgreSQL database
// (PgDriver.cpp).

#include "TableDriver_p.h"

#include <QSet>

namespace db {
struct AliasEntry;
class PgConnection;
class PgResult;
}

namespace db::pg {

// How long one statement may run before the server cancels it, so that a window never waits
// on the server for ever (a lock another workstation holds gives up sooner, after
// PgConnection::defaultLockTimeoutMs).
constexpr int statementTimeoutMs = 30000;

// The table in the database `entry` names on a PostgreSQL server. Connects at once; refuses,
// naming the alias, host and port (and the user, when the server would not let them in), a
// server that cannot be used.
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner);

// What opening found out about a table on the server, beyond its schema.
struct ServerTable {
    QString oid;                    // its pg_class oid, as text
    QString name;                   // as stored
    QString qualified;              // "schema"."name", quoted
    QSet<QString> integerColumns;   // columns of an integer type, by name
};

// Finds the table in schema `schemaName` (each name as given first, then one differing only in
// case; views refused) and reads its columns and key, filling `table`. Refuses, naming `owner`,
// the table and `where`, a missing schema or table, a view and a table without a single integer
// primary key. Raises PgError for failures of the server.
TableSchema readTableSchema(PgConnection &connection, const QString &tableName, const QString &schemaName,
                            const QString &owner, const QString &where, ServerTable &table);

// A statement to prepare: its name in the session, and its SQL with $1, $2 ... for the values.
struct PreparedSql {
    QString name;
    QString sql;
};

// The statements a cursor over `layout` needs: first, last, after, before, read, seek,
// rowsFirst, rowsLast, rowsAfter, rowsBefore, bounds, insert, update, remove; holds (the row
// with the key $1 while it holds the compared values that follow); holding, which reads the
// row with the key $1 only while its written columns hold $2, $3 ... (the update's values, in
// its order); and, when the insert numbers the key itself, numbering, which takes the table's
// numbering lock (its oid in $1) for the rest of the transaction.
QList<PreparedSql> tableStatements(const PgConnection &connection, const ServerTable &table, const TableLayout &layout);

// An insert of a new row that writes the values of `fields` (indexes into the layout, bound as
// $1, $2 ... in that order) and leaves the other columns to their defaults.
QString insertSql(const PgConnection &connection, const ServerTable &table, const TableLayout &layout,
                  const QList<int> &fields);

// The row at `row` of a result whose first column is the key and the others the fields'
// values, of these kinds, in order.
RowData readRow(const PgResult &result, int row, const QList<FieldKind> &kinds);

// A write's transaction on the server, as the server names it: enough to ask later how it ended.
struct ServerTransaction {
    QString xid;  // pg_current_xact_id(), as text; empty: not known
    int pid = 0;  // the server process of the session that ran it
};

// Writes whose COMMIT went out and got no answer, the session having dropped on the way: no
// one can tell whether they are stored without looking. They are remembered, and the next
// write of the same row looks first (PgUnanswered.cpp), so that a row is never stored twice
// and the user's own change is never taken for another user's. What the row holds settles it
// when it holds every value the write carried; otherwise the server's record of the write's
// transaction does, once that transaction has ended.
class UnansweredWrites {
public:
    // The fields' kinds, which of them a post writes and which it finds unchanged, from
    // prepare().
    void setLayout(const TableLayout &layout);

    // Each remembers a write whose COMMIT went unanswered and gives the failure it reads, after
    // `lost`: the sentence of the lost connection.
    WriteFailure insertLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                            const QString &lost);
    WriteFailure updateLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                            const QString &lost);
    WriteFailure removeLost(qint64 key, const ServerTransaction &transaction, const QString &lost);

    // Before an insert of `written`: the key of the row an unanswered insert stored after
    // all; nullopt when there was none or it was not stored (the insert goes ahead). Refuses,
    // with WriteFailure, a new row whose values differ from the stored one's, and any write
    // while the server cannot say yet whether the unanswered one was stored. Raises PgError.
    std::optional<qint64> settleInsert(PgConnection &connection, const QVariantList &written);
    // Before an update (with `written`) or a delete (without) of `key`: true when an
    // unanswered write of that row stored it already. Otherwise the write goes ahead; when
    // an unanswered update of the row was stored after all, `compared` becomes the row as it
    // left it, so that the write is checked against what the user's own change made of it.
    // Refuses, with WriteFailure, while the server cannot say whether the unanswered write
    // was stored. Raises PgError.
    bool settleChange(PgConnection &connection, qint64 key, const std::optional<QVariantList> &written,
                      QVariantList &compared);

private:
    enum class Fate {
        Committed,
        Aborted,
        Running,  // its session is still at it: the server will know in a while
        Unknown,  // the server has no record of it any more
    };
    // How the write's transaction ended, waiting a little for a session that is still ending.
    static Fate fateOf(PgConnection &connection, const ServerTransaction &transaction);

    struct Insert {
        qint64 key = 0;
        QVariantList written;
        ServerTransaction transaction;
    };
    struct Change {
        qint64 key = 0;
        std::optional<QVariantList> written;  // none: a delete
        ServerTransaction transaction;
    };
    std::optional<Insert> m_insert;
    std::optional<Change> m_change;
    QList<FieldKind> m_kinds;
    QList<int> m_writable;
    QList<int> m_compared;
};

} // namespace db::pg
