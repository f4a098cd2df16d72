#pragma once

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace db {

class SqliteConnection;

// A prepared SQLite statement on a borrowed connection (which must outlive it). Values are
// always bound, never pasted into the SQL text.
//
// A statement that has returned a row keeps a read snapshot open until it is reset (with a
// rollback journal, a shared lock that holds off every other program's commit); use
// StatementReset (or reset()) so that a cursor never pins an old snapshot and other
// connections' writes become visible.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection &connection, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds a value to the 1-based parameter `index`. An invalid QVariant binds NULL; bool binds
    // 0/1; integers bind as 64-bit integers; a double as a real; a QByteArray as a blob; a
    // ForeignValue as it was stored; anything else as text.
    void bind(int index, const QVariant &value);
    // Binds values to parameters 1..n.
    void bindAll(const QVariantList &values);

    // Advances; true when a row is ready, false when done. Raises SqliteError on failure.
    bool step();
    // Resets to the start and clears the bindings.
    void reset();

    int columnCount() const;
    // How SQLite stores the value in `column` of the current row.
    enum class Storage { Null, Integer, Real, Text, Blob };
    Storage storage(int column) const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    QString columnText(int column) const;
    // A text's bytes as stored, whether or not they are UTF-8.
    QByteArray columnBytes(int column) const;
    // The value in its stored type: NULL → invalid, integer → qint64, real → double,
    // text → QString, blob → QByteArray.
    QVariant column(int column) const;

    const QString &sql() const { return m_sql; }

private:
    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

// Resets a statement when leaving a scope, on success or failure.
class StatementReset {
public:
    explicit StatementReset(SqliteStatement &statement) : m_statement(statement) {}
    ~StatementReset() { m_statement.reset(); }
    StatementReset(const StatementReset &) = delete;
    StatementReset &operator=(const StatementReset &) = delete;

private:
    SqliteStatement &m_statement;
};

} // namespace db
