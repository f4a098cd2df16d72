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
// rowsFirst, rowsLast, rowsAfter, rowsBefore, bounds, insert, update, remove.
QList<PreparedSql> tableStatements(const PgConnection &connection, const ServerTable &table, const TableLayout &layout);

// The row at `row` of a result whose first column is the key and the others the fields'
// values, of these kinds, in order.
RowData readRow(const PgResult &result, int row, const QList<FieldKind> &kinds);

} // namespace db::pg
