#pragma once

// Internal to platform_db, not for programs: the driver for a table in a PostgreSQL database
// (PgDriver.cpp).

#include "PgConnection.h"
#include "TableDriver_p.h"
#include "UnansweredWrites.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace db {
struct AliasEntry;
class Credentials;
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
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner, Credentials &credentials);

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

// The same in two halves, for a session that sends the question along with other statements:
// the one statement that asks the catalogue (with its values), and what its answer, as text
// row by row (NULL as a null QString), says.
PgConnection::Step schemaQuery(const QString &tableName, const QString &schemaName);
QList<QStringList> schemaRows(const PgResult &result);
TableSchema schemaFrom(const PgConnection &connection, const QList<QStringList> &rows, const QString &tableName,
                       const QString &schemaName, const QString &owner, const QString &where, ServerTable &table);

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

// The server's side of settling writes whose COMMIT went unanswered (PgWriteRecord.cpp), over
// `connection` (borrowed), whose session has prepared tableStatements() under the names
// `names` gives them (borrowed); rows read as `kinds` (borrowed). Raises PgError.
class PgWriteRecord : public WriteRecord {
public:
    PgWriteRecord(PgConnection &connection, const QList<FieldKind> &kinds, const QHash<QString, QString> &names);
    std::optional<RowData> holding(qint64 key, const QVariantList &written) override;
    bool exists(qint64 key) override;
    Fate fateOf(const ServerTransaction &transaction) override;

private:
    PgConnection &m_connection;
    const QList<FieldKind> &m_kinds;
    const QHash<QString, QString> &m_names;
};

} // namespace db::pg
