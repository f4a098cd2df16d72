#pragma once

// Internal to platform_db, not for programs: what TTable needs from the database that holds a
// table. TTable keeps everything that is the same whatever the database (its arguments, the
// field list and its checks, the cursor's rules, the sentences a user reads about a row); a
// driver knows one kind of database: how to reach it, what its column types mean, the
// statements a cursor runs there and what its failures mean for the user.
//
// Opening goes: the driver's maker (sqlite::makeDriver, pg::makeDriver: reach the database and
// make sure it is one), readSchema(), TTable matches its fields to the columns, then prepare().
// Every other call comes after prepare().

#include "EDatabaseError.h"
#include "TDataSet.h" // FieldKind, RowData; TField.h needs the data set complete

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// One column of the table as this program understands it.
struct Column {
    QString name;
    QString type;                     // as declared
    std::optional<FieldKind> kind;    // none: a type the program has no field kind for
    int size = 0;                     // characters of a string column; 0: no limit
    bool notNull = false;
    bool hasDefault = false;          // the database fills it in when an insert leaves it out
    bool generated = false;           // computed by the database, never written

    // Columns the program shows but never writes.
    bool readOnly() const { return generated || !kind || *kind == FieldKind::AutoInc; }
};

// What opening found out about the table.
struct TableSchema {
    QString table;        // the name as stored
    QString key;          // what finds a row: rowid, or the quoted key column
    QString assignedKey;  // the key column an insert numbers itself; empty: the database does
    QList<Column> columns;
};

// The table as the field list sees it, once the fields are matched to their columns: what the
// reads and posts are built from.
struct TableLayout {
    QString table;              // the name as stored in the schema
    // What finds a row: the rowid, or the integer primary key of a table without row IDs. When
    // the key column is not the rowid itself, an insert gives it the next number.
    QString key = QStringLiteral("rowid");
    QString assignedKey;        // the key column an insert numbers; empty: the database does
    QStringList columns;        // the column of each field, in field order
    QList<FieldKind> kinds;     // the kind of each field
    QList<int> writable;        // indexes of the fields a post writes
    QList<int> compared;        // indexes of the fields a post finds unchanged (all of a kind)
};

// The smallest and largest key, for positions on the scroll bar.
struct KeyBounds {
    qint64 min = 0;
    qint64 max = 0;
};

// A write the database did not take, for a reason of its own (locked, gone, a constraint): the
// message is the reason alone, in the user's words, for TTable to put after what failed.
class WriteFailure : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The table's columns changed on the database while it was open, so that the fields no longer
// fit them (a column of another kind now, or gone): the table must be opened again. The
// message says which column and how.
class ShapeChanged : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Why a new row is not stored when the table itself skipped the insert (a trigger that
// ignores it, or on a server one that returns no row, or a row policy).
QString notTaken();

class TableDriver {
public:
    virtual ~TableDriver() = default;

    // Where the table lives, for messages: "the database file /x/报表.sqlite of alias '报表'".
    virtual QString where() const = 0;
    // The same in the words the user set the alias up with, for a status line: "file
    // /x/报表.sqlite", "server alias 报表 (host db, port 5432)".
    virtual QString place() const = 0;
    // True once the connection to the database was found lost, until it is made again (at the
    // next action, or by the watch, changedElsewhere()). A file is never lost.
    virtual bool connectionLost() const { return false; }
    // How long one call below may run before the database is told to stop it, the call then
    // failing with a sentence that says so. A server keeps its own (statement_timeout).
    virtual void setTimeLimit(std::chrono::milliseconds) {}
    // Refuses, naming `owner` and the table, a name that is missing or a view, and a table
    // whose rows this program cannot tell apart. Errors are whole sentences.
    virtual TableSchema readSchema(const QString &tableName, const QString &owner) = 0;
    // Settles the session and prepares the statements for the matched fields. Raises
    // ShapeChanged when the schema readSchema() gave came from another table of the session and
    // no longer holds: TTable then reads it again.
    virtual void prepare(const TableLayout &layout, const QString &owner) = 0;

    // Reads, each leaving the database free for other programs, unless a read transaction is
    // open (beginRead). Rows come with their key first, then each field's value in the form
    // its kind reads.
    virtual std::optional<RowData> first() = 0;
    virtual std::optional<RowData> last() = 0;
    virtual std::optional<RowData> after(qint64 key) = 0;
    virtual std::optional<RowData> before(qint64 key) = 0;
    virtual std::optional<RowData> read(qint64 key) = 0;
    // The row with every value whole. The reads above may hold a text far longer than anything
    // shows of it as its start (RowData::starts); this one never does.
    virtual std::optional<RowData> readWhole(qint64 key) { return read(key); }
    // Up to `count` rows after (forward) or before `from`, or from the start or the end when
    // there is no `from`, in the order read: away from `from`.
    virtual std::vector<RowData> rows(std::optional<qint64> from, int count, bool forward) = 0;
    virtual std::optional<KeyBounds> bounds() = 0;

    // One read transaction over the reads that follow, until endRead(): they all see the table
    // as it was at the first of them, whatever other connections commit meanwhile, as a report
    // printed from it should. A write on this table ends it first; so does a session the server
    // dropped (the reads go on, each in its own transaction again). endRead() without an open
    // read transaction does nothing; it never raises.
    virtual void beginRead() {}
    virtual void endRead() noexcept {}
    // The first row whose key is `key` or greater.
    virtual std::optional<RowData> seek(qint64 key) = 0;

    // Writes, each in a transaction of its own that is committed when they return. `written`
    // holds the values of the layout's writable fields, `compared` those of its compared
    // fields as they were read. An insert leaves a null value to the column's default. Failures
    // of the database raise WriteFailure.
    virtual qint64 insert(const QVariantList &written) = 0;
    // False, with nothing written, when no row with `key` holds `compared` any more.
    virtual bool update(qint64 key, const QVariantList &written, const QVariantList &compared) = 0;
    virtual bool remove(qint64 key, const QVariantList &compared) = 0;
    // Whether the row with `key` still holds `compared`. After an update or delete that found
    // nothing to change, it tells a change by another user from a write the database itself
    // turned away (a trigger that ignores it, a row policy).
    virtual bool holds(qint64 key, const QVariantList &compared) = 0;

    // Why the database takes no writes from this program, as the end of the sentence
    // "Table2 is read-only: ..."; empty when it takes them.
    virtual QString readOnlyReason() const = 0;

    // True when another connection has changed the table since the last call (or since
    // prepare()), as far as the database tells without a round trip that could wait on it.
    // Never raises: a database that cannot be asked now has nothing to say.
    virtual bool changedElsewhere() = 0;
};

} // namespace db
