#pragma once

// Internal to platform_db, not for programs: how a table in a SQLite file is opened and read,
// one function per step; SqliteDriver.cpp puts them behind TableDriver (TableDriver_p.h).

#include "TableDriver_p.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class SqliteConnection;
class SqliteStatement;
struct AliasEntry;

namespace sqlite {

// An identifier in double quotes, inner quotes doubled.
QString quoted(const QString &identifier);

// The field kind of a declared type, and the size limit of a CHAR type.
struct DeclaredKind {
    std::optional<FieldKind> kind;
    int size = 0;
};
DeclaredKind declaredKind(const QString &declared);

// Opens the alias's existing database file and makes sure it is a database before anything could write
// to it. Refuses, naming `owner` and `where`, a missing file, a directory and a file that is not
// a database. Raises SqliteError for other failures.
std::unique_ptr<SqliteConnection> probeDatabaseFile(const QString &file, const QString &owner, const QString &where);

// Reads the table's columns and how its rows are found. Refuses, naming the table, a name that
// is missing or a view, and a table without row IDs that has no integer key to use instead.
TableSchema readSchema(SqliteConnection &connection, const QString &tableName, const QString &owner, const QString &where);

// This connection's own settings for an open table; the file's settings stay as they are.
void applyConnectionSettings(SqliteConnection &connection);

// One statement of an open table, prepared on its connection when it is first run: a table
// opened only to be browsed or printed never runs most of them, and every window opens its
// table at start-up. A failure to prepare is raised (SqliteError) where the statement is run.
class LazyStatement {
public:
    LazyStatement();
    LazyStatement(SqliteConnection &connection, QString sql);
    LazyStatement(LazyStatement &&) noexcept;
    LazyStatement &operator=(LazyStatement &&) noexcept;
    ~LazyStatement();

    // False for a statement the table has none of.
    explicit operator bool() const { return m_connection != nullptr; }
    SqliteStatement &operator*();
    SqliteStatement *operator->() { return &**this; }
    // Whether it has been prepared yet.
    bool prepared() const { return m_prepared != nullptr; }

private:
    SqliteConnection *m_connection = nullptr;
    QString m_sql;
    std::unique_ptr<SqliteStatement> m_prepared;
};

// Every statement an open table runs, each prepared once on its connection. Destroy before the
// connection.
struct Statements {
    LazyStatement first, last, after, before, read;
    LazyStatement rowsFirst, rowsLast, rowsAfter, rowsBefore;
    LazyStatement bounds, seek;
    // A delete, and whether a row still holds what was read: found by its key and the values
    // of the compared fields as read, bound after it.
    LazyStatement remove, holds;
    // The largest program-numbered key; none when the database numbers the rows.
    LazyStatement largestKey;

    // An update that writes `columns` (bound first, then the key and the compared values), and
    // an insert that writes them (the others get the column's default). Each set of columns
    // is prepared once, on first use.
    SqliteStatement &update(SqliteConnection &connection, const QStringList &columns);
    SqliteStatement &insert(SqliteConnection &connection, const QStringList &columns);

    // What those are made of.
    QString table, original, assignedKey, returning;
    std::map<QStringList, std::unique_ptr<SqliteStatement>> updates, inserts;

    Statements();
    Statements(Statements &&) noexcept;
    Statements &operator=(Statements &&) noexcept;
    ~Statements();
};
Statements prepareStatements(SqliteConnection &connection, const TableLayout &layout);
// What every read statement starts with: "SELECT <key>, <each field's column> FROM <table> ".
QString readSelect(const TableLayout &layout);

// The row a read statement stands on: its key, then each field's value in the form its kind
// reads (an integer as int when it fits, a boolean as bool, a column of no kind as text).
RowData readRow(const SqliteStatement &statement, const QList<FieldKind> &kinds);
// One value of that row, in the form a field of `kind` reads.
QVariant readValue(const SqliteStatement &statement, int column, FieldKind kind);
// How a blob shows: by its size.
QString blobSize(qint64 bytes);
// A text (or, with `blob`, a blob) as a field of `kind` reads it: a string field's UTF-8 text
// as QString; anything else a string or number field cannot hold as its own, a ForeignValue
// holding it byte for byte, with `number` as what the database reads of it as a number.
QVariant textValue(const QByteArray &bytes, bool blob, FieldKind kind, qint64 number);

class TextStarts; // SqliteTextStarts_p.h

// Runs a read statement with `binds` for one row (none: nothing there) or for every row it
// gives. Each leaves the statement reset, holding no lock. With `starts`, a row holding a long
// text holds only its start (RowData::starts); without, every value is read whole.
std::optional<RowData> readOne(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds,
                               TextStarts *starts = nullptr);
std::vector<RowData> readMany(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds,
                              TextStarts *starts = nullptr);

// The smallest and largest key, for positions on the scroll bar; nothing in an empty table.
using Bounds = KeyBounds;
std::optional<Bounds> readBounds(SqliteStatement &statement);

// The table in the SQLite file `entry` names, behind the driver interface (SqliteDriver.cpp).
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner);

} // namespace sqlite
} // namespace db
