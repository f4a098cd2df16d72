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

// Finds the table (the name as given first, then one differing only in case; views refused)
// and reads its columns and key, filling `table`. Refuses, naming `owner`, the table and
// `where`, a missing table, a view and a table without a single integer primary key. Raises
// PgError for failures of the server.
TableSchema readTableSchema(PgConnection &connection, const QString &tableName, const QString &owner,
                            const QString &where, ServerTable &table);

// A statement to prepare: its name in the session, and its SQL with $1, $2 ... for the values.
struct PreparedSql {
    QString name;
    QString sql;
};

// The statements a cursor over `layout` needs: first, last, after, before, read, seek,
// rowsFirst, rowsLast, rowsAfter, rowsBefore, bounds, insert, update, remove, holds (the row
// with the key $1 while it holds the compared values that follow); and holding,
// which reads the row with the key $1 only while its written columns hold $2, $3 ... (the
// update's values, in its order).
QList<PreparedSql> tableStatements(const PgConnection &connection, const ServerTable &table, const TableLayout &layout);

// The row at `row` of a result whose first column is the key and the others the fields'
// values, of these kinds, in order.
RowData readRow(const PgResult &result, int row, const QList<FieldKind> &kinds);

// Writes whose COMMIT went out and got no answer, the session having dropped on the way: no
// one can tell whether they are stored without looking. They are remembered, and the next
// write of the same row looks first (PgUnanswered.cpp), so that a row is never stored twice
// and the user's own change is never taken for another user's.
class UnansweredWrites {
public:
    // The fields' kinds and which of them a post finds unchanged, from prepare().
    void setLayout(const TableLayout &layout);

    // Each remembers a write whose COMMIT went unanswered and gives the reason its failure
    // reads, after `lost`: the sentence of the lost connection.
    QString insertLost(qint64 key, const QVariantList &written, const QString &lost);
    QString updateLost(qint64 key, const QVariantList &written, const QString &lost);
    QString removeLost(qint64 key, const QString &lost);

    // Before an insert of `written`: the key of the row an unanswered insert stored after
    // all; nullopt when there was none or it was not stored (the insert goes ahead). Refuses,
    // with WriteFailure, a new row whose values differ from the stored one's. Raises PgError.
    std::optional<qint64> settleInsert(PgConnection &connection, const QVariantList &written);
    // Before an update (with `written`) or a delete (without) of `key`: true when an
    // unanswered write of that row stored it already. Otherwise the write goes ahead; when
    // an unanswered update of the row was stored after all, `compared` becomes the row as it
    // left it, so that the write is checked against what the user's own change made of it.
    // Raises PgError.
    bool settleChange(PgConnection &connection, qint64 key, const std::optional<QVariantList> &written,
                      QVariantList &compared);

private:
    struct Insert {
        qint64 key = 0;
        QVariantList written;
    };
    struct Change {
        qint64 key = 0;
        std::optional<QVariantList> written;  // none: a delete
    };
    std::optional<Insert> m_insert;
    std::optional<Change> m_change;
    QList<FieldKind> m_kinds;
    QList<int> m_compared;
};

} // namespace db::pg
