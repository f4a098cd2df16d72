#pragma once

#include "TDataSet.h"
#include "TCollection.h"

#include <memory>

class QTimer;

namespace db {
class Session;
struct Column;
struct TableLayout;
}

// A stored field definition (kept with a window's description).
class TFieldDef : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(TFieldDef::DataType DataType MEMBER dataType)
    Q_PROPERTY(int Size MEMBER size)
    Q_PROPERTY(bool Required MEMBER required)
public:
    enum DataType { ftUnknown, ftString, ftInteger, ftAutoInc, ftBoolean };
    Q_ENUM(DataType)
    QString name;
    DataType dataType = ftUnknown;
    int size = 0;
    bool required = false;
};

// A stored index definition.
class TIndexDef : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(QString Fields MEMBER fields)
    Q_PROPERTY(TIndexDef::Options Options MEMBER options)
public:
    enum Option { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)
    QString name;
    QString fields;
    Options options;
};

// A data set over one table of a database known by alias: a SQLite file, or a database on a
// PostgreSQL server (below). Two views of one table are independent cursors. On a file each
// table component has its own connection; on a server the tables of one alias (and session)
// share one server session, which ends with the last of them: a write of one ends a read
// transaction (TDataSet::ReadSnapshot) another has open there, and each hears of the others'
// posts as of another program's.
//
// Opening resolves the alias through the session and opens the existing file (never creating
// one); errors name the data set, the alias and the file: a missing file, a directory, a file
// that is not a database, a missing table or a view of that name, a table without row IDs and
// without an integer key, a persistent field that does not match its column by name, kind and
// size. Nothing is written to a file that fails these checks.
//
// Column types are read as SQLite gives columns their affinity: types with INT are integer
// fields, with CHAR, CLOB or TEXT string fields (sized by CHAR(n), else without a limit), BOOL
// and BOOLEAN boolean fields. A single integer primary key is the auto-increment key. Columns
// of other types (REAL, DATE, BLOB, ...) and generated columns are shown read-only and never
// written. The file keeps its own journal mode (rollback journal or WAL): opening, browsing and
// closing never write to it; posts are synchronous (on disk when post() returns). A
// write-protected file opens for browsing only.
//
// Posts are optimistic: an update or delete names every column's value as it was read, and is
// refused, keeping the edit, when another connection changed the row meanwhile.
//
// An alias may also name a database on a PostgreSQL server (AliasConfig); the table then lives
// there, with the same behaviour: integer, character and boolean columns are fields, the
// single integer primary key is the auto-increment key (a table without one is refused), a
// post counts once the server has committed it, a lock another session holds makes a statement
// give up after PgConnection::defaultLockTimeoutMs, and a session the server dropped is made
// again at the next action. Opening errors there name the alias, host and port (and the user
// the server refused). Each database's own part is its driver (TableDriver_p.h).
//
// SQLite keeps a text of any length in any column. Rows read for browsing and reports hold a
// text of more than 16 KiB as its start (RowData::starts), where the table has row IDs and the
// file is in UTF-8; editing or deleting the row, or a field's value(), reads it whole, so a
// post writes and compares whole values and nothing is ever cut.
//
// Changes by other programs show without a refresh: while the event loop runs, an open table
// looks every watchIntervalMs whether another connection changed it (on a server, a post
// notifies every program with the table open) and then re-reads what the views show, keeping
// the current row. While a row is edited or inserted the other rows still show the changes;
// the edited row keeps what the user typed and is read again once it is posted or cancelled.
class TTable : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString TableName READ tableName WRITE setTableName)
    Q_PROPERTY(bool CachedUpdates READ cachedUpdates WRITE setCachedUpdates)
    Q_PROPERTY(TCollection *FieldDefs READ fieldDefs)
    Q_PROPERTY(TCollection *IndexDefs READ indexDefs)

public:
    static constexpr int watchIntervalMs = 500;

    Q_INVOKABLE explicit TTable(QObject *owner = nullptr);
    ~TTable() override;

    // Where the open table lives, in the words the user set its alias up with ("file
    // /x/报表.sqlite", "server alias 报表 (host db, port 5432)"); empty while closed.
    QString location() const;
    // Whether the connection to the table's server was found lost (the watch and the next
    // action make it again); false for a file and while closed.
    bool connectionLost() const;
    // Why the open table's rows cannot be changed, as the end of a sentence ("the database
    // file ... cannot be written", "user 'x' may not change table 'item' ..."); empty when
    // they can, and while closed.
    QString editRefusal() const;

    // Where aliases are resolved; borrowed. Must be set before open.
    void setSession(db::Session *session) { m_session = session; }
    // The component's name, or "Table 'item'".
    QString displayName() const override;
    db::Session *session() const { return m_session; }

    // Both refuse (EDatabaseError) to change while the table is open: close it first.
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &alias);
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    // Cached updates hold changes in the view until they are applied; this engine keeps such a
    // view read-only, since nothing here applies them.
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on) { m_cachedUpdates = on; }

    TCollection *fieldDefs() { return &m_fieldDefs; }
    TCollection *indexDefs() { return &m_indexDefs; }

protected:
    void doOpen() override;
    void doClose() override;
    std::optional<RowData> doFirst() const override;
    std::optional<RowData> doLast() const override;
    std::optional<RowData> doAfter(qint64 key) const override;
    std::optional<RowData> doBefore(qint64 key) const override;
    std::optional<RowData> doRead(qint64 key) const override;
    std::optional<RowData> doReadWhole(qint64 key) const override;
    std::vector<RowData> doRows(std::optional<qint64> from, int count, bool forward) const override;
    double doPosition(qint64 key) const override;
    std::optional<RowData> doSeek(double fraction) const override;
    qint64 doInsert(const QList<QVariant> &values) override;
    void doUpdate(qint64 key, const QList<QVariant> &original, const QList<QVariant> &values) override;
    void doDelete(qint64 key, const QList<QVariant> &original) override;
    bool doCanModify() const override;
    QString doReadOnlyReason() const override;
    void doBeginRead() override;
    void doEndRead() noexcept override;

private:
    db::Session *m_session = nullptr;
    QString m_databaseName;
    QString m_tableName;
    bool m_cachedUpdates = false;
    TOwnedCollection<TFieldDef> m_fieldDefs;
    TOwnedCollection<TIndexDef> m_indexDefs;
    // The steps of opening that are the table's own, whichever database holds it; the
    // database's own steps (reach it, schema, statements) are its driver's (TableDriver_p.h).
    void checkOpenArguments() const;
    // One look for other programs' changes (see the class comment).
    void watchForChanges();
    QTimer *m_watch = nullptr;  // owned by this object
    bool m_changedElsewhere = false;
    void matchFieldsToColumns(const QList<db::Column> &columns, db::TableLayout &layout);
    // Runs a read of the driver's. When the table's columns changed on the database so that
    // the fields no longer fit, the read fails with the driver's sentence and the table is
    // opened again once control is back in the event loop (never inside a cursor's move).
    template <class Read>
    auto reading(Read &&read) const -> decltype(read());
    void reopenLater() const;
    mutable bool m_reopenPending = false;  // reopenLater() has scheduled its open

    // Per open table: the column of each field in the field list, and the database's driver.
    struct OpenTable;
    std::unique_ptr<OpenTable> m_open;
};
