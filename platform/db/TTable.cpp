#include "TTable.h"

#include "Connection.h"
#include "EDatabaseError.h"
#include "Session.h"
#include "SqliteError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace {

QString quoted(const QString &identifier)
{
    QString doubled = identifier;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString kindWithArticle(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
        return QStringLiteral("a string");
    case FieldKind::Integer:
        return QStringLiteral("an integer");
    case FieldKind::AutoInc:
        return QStringLiteral("an auto-increment");
    case FieldKind::Boolean:
        return QStringLiteral("a boolean");
    case FieldKind::Other:
        break;
    }
    return QStringLiteral("another kind of");
}

// One column of the table as this program understands it.
struct Column {
    QString name;
    QString type;                     // as declared
    std::optional<FieldKind> kind;    // none: a type the program has no field kind for
    int size = 0;                     // characters of a string column; 0: no limit
    bool notNull = false;
    bool generated = false;           // computed by the database, never written

    // Columns the program shows but never writes.
    bool readOnly() const { return generated || !kind || *kind == FieldKind::AutoInc; }
};

// The field kind of a declared type, by the rules SQLite itself uses to give a column its
// affinity (any case, the first rule that matches): a type containing INT holds integers; one
// containing CHAR, CLOB or TEXT holds text, with the size in parentheses a limit on CHAR types
// only (VARCHAR(50)); BOOL and BOOLEAN, which SQLite stores as numbers, are booleans. Anything
// else (REAL, NUMERIC, DATE, BLOB, no type) has no kind here.
struct DeclaredKind {
    std::optional<FieldKind> kind;
    int size = 0;
};

DeclaredKind declaredKind(const QString &declared)
{
    const QString type = declared.simplified().toUpper();
    if (type.contains(QStringLiteral("INT"))) {
        return {FieldKind::Integer, 0};
    }
    if (type.contains(QStringLiteral("CHAR"))) {
        static const QRegularExpression limit(QStringLiteral("\\(\\s*([0-9]{1,9})\\s*[,)]"));
        const QRegularExpressionMatch size = limit.match(type);
        return {FieldKind::String, size.hasMatch() ? size.captured(1).toInt() : 0};
    }
    if (type.contains(QStringLiteral("CLOB")) || type.contains(QStringLiteral("TEXT"))) {
        return {FieldKind::String, 0};
    }
    if (type == QStringLiteral("BOOL") || type == QStringLiteral("BOOLEAN")) {
        return {FieldKind::Boolean, 0};
    }
    return {};
}

// How a column's type reads in a message.
QString typeForMessage(const Column &column)
{
    return column.type.trimmed().isEmpty() ? QStringLiteral("no type") : QStringLiteral("the type '%1'").arg(column.type);
}

std::unique_ptr<TField> makeField(const Column &column)
{
    std::unique_ptr<TField> field;
    switch (column.kind.value_or(FieldKind::Other)) {
    case FieldKind::String: {
        auto string = std::make_unique<TStringField>();
        string->setSize(column.size);
        field = std::move(string);
        break;
    }
    case FieldKind::Integer:
        field = std::make_unique<TIntegerField>();
        break;
    case FieldKind::AutoInc:
        field = std::make_unique<TAutoIncField>();
        break;
    case FieldKind::Boolean:
        field = std::make_unique<TBooleanField>();
        break;
    case FieldKind::Other:
        field = std::make_unique<TOtherField>();
        break;
    }
    field->setFieldName(column.name);
    field->setReadOnly(column.readOnly());
    field->setRequired(column.notNull && !column.readOnly());
    return field;
}

// Refuses, naming the field, a persistent field its column cannot hold: a column of no kind or
// of another kind, or a string column of another size. A column without a limit (TEXT) takes
// the field's size, which the field checks; SQLite keeps a boolean as 0 or 1, and editors that
// offer only SQLite's own types declare it INTEGER.
void checkFieldAgainstColumn(const TField &field, const Column &column, const QString &owner, const QString &table)
{
    if (!column.kind) {
        throw EDatabaseError(QStringLiteral("%1: field '%2' has %3 in table '%4', which is not %5 field")
                                 .arg(owner, field.fieldName(), typeForMessage(column), table,
                                      kindWithArticle(field.kind())));
    }
    const bool booleanInIntegers = field.kind() == FieldKind::Boolean && *column.kind == FieldKind::Integer;
    if (*column.kind != field.kind() && !booleanInIntegers) {
        throw EDatabaseError(QStringLiteral("%1: field '%2' is %3 field in table '%4', not %5 field")
                                 .arg(owner, field.fieldName(), kindWithArticle(*column.kind), table,
                                      kindWithArticle(field.kind())));
    }
    if (*column.kind == FieldKind::String && column.size > 0 && column.size != field.size()) {
        throw EDatabaseError(QStringLiteral("%1: field '%2' holds %3 characters, but in table '%4' it holds %5")
                                 .arg(owner, field.fieldName())
                                 .arg(field.size())
                                 .arg(table)
                                 .arg(column.size));
    }
}

// What opening found out about the table.
struct TableSchema {
    QString table;        // the name as stored
    QString key;          // what finds a row: rowid, or the quoted key column
    QString assignedKey;  // the key column an insert numbers itself; empty: the database does
    QList<Column> columns;
};

// Reads the table's columns and how its rows are found. Refuses, naming the table, a name that
// is missing or a view, and a table without row IDs that has no integer key to use instead.
TableSchema readSchema(db::Connection &connection, const QString &tableName, const QString &owner,
                       const QString &where)
{
    TableSchema schema;
    {
        db::Statement object(connection, QStringLiteral("SELECT name, type FROM sqlite_schema "
                                                        "WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"));
        object.bind(1, tableName);
        if (!object.step()) {
            throw EDatabaseError(QStringLiteral("%1: table '%2' does not exist in %3").arg(owner, tableName, where));
        }
        schema.table = object.columnText(0);
        if (object.columnText(1) == QStringLiteral("view")) {
            throw EDatabaseError(QStringLiteral("%1: '%2' in %3 is a view; this program edits a table")
                                     .arg(owner, schema.table, where));
        }
    }
    bool withoutRowid = false;
    {
        db::Statement list(connection, QStringLiteral("SELECT wr FROM pragma_table_list "
                                                      "WHERE schema = 'main' AND name = ?"));
        list.bind(1, schema.table);
        withoutRowid = list.step() && list.columnInt64(0) != 0;
    }

    // Hidden 1 marks a virtual table's hidden column; 2 and 3 generated columns.
    db::Statement info(connection, QStringLiteral("SELECT name, type, \"notnull\", pk, hidden "
                                                  "FROM pragma_table_xinfo(?)"));
    info.bind(1, schema.table);
    QList<int> keyColumns;
    while (info.step()) {
        const qint64 hidden = info.columnInt64(4);
        if (hidden == 1) {
            continue;
        }
        Column column;
        column.name = info.columnText(0);
        column.type = info.columnText(1);
        const DeclaredKind declared = declaredKind(column.type);
        column.kind = declared.kind;
        column.size = declared.size;
        column.notNull = info.columnInt64(2) != 0;
        column.generated = hidden != 0;
        if (info.columnInt64(3) > 0) {
            keyColumns.append(int(schema.columns.size()));
        }
        schema.columns.append(column);
    }

    // A single integer primary key is the row's ID, numbered on insert. In a table with row IDs
    // a column declared exactly INTEGER is the row ID itself, which the database numbers.
    Column *key = nullptr;
    if (keyColumns.size() == 1 && schema.columns[keyColumns.first()].kind == FieldKind::Integer) {
        key = &schema.columns[keyColumns.first()];
        key->kind = FieldKind::AutoInc;
    }
    if (withoutRowid) {
        if (!key) {
            throw EDatabaseError(QStringLiteral("%1: table '%2' in %3 has no row IDs and no single integer primary "
                                                "key, so this program cannot tell its rows apart")
                                     .arg(owner, schema.table, where));
        }
        schema.key = quoted(key->name);
        schema.assignedKey = key->name;
    } else {
        schema.key = QStringLiteral("rowid");
        if (key && key->type.simplified().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) != 0) {
            schema.assignedKey = key->name;
        }
    }
    return schema;
}

} // namespace

// What one open table holds: the column behind each field, and the statements, prepared once.
struct TTable::Cursor {
    QString alias;
    QString file;
    QString table;              // the name as stored in the schema
    // What finds a row: the rowid, or the integer primary key of a table without row IDs. When
    // the key column is not the rowid itself, an insert gives it the next number.
    QString key = QStringLiteral("rowid");
    QString assignedKey;        // the key column an insert numbers; empty: the database does
    QStringList columns;        // the column of each field, in field order
    QList<FieldKind> kinds;     // the kind of each field
    QList<int> writable;        // indexes of the fields a post writes
    QList<int> compared;        // indexes of the fields a post finds unchanged (all of a kind)
    bool readOnly = false;

    std::unique_ptr<db::Statement> first, last, after, before, read;
    std::unique_ptr<db::Statement> rowsFirst, rowsLast, rowsAfter, rowsBefore;
    std::unique_ptr<db::Statement> bounds, seek;
    std::unique_ptr<db::Statement> insert, update, remove;
};

TTable::TTable(QObject *owner) : TDataSet(owner), m_fieldDefs(this), m_indexDefs(this)
{
}

TTable::~TTable()
{
    // Statements before the connection they were prepared on.
    m_cursor.reset();
    m_connection.reset();
}

void TTable::setDatabaseName(const QString &alias)
{
    if (alias == m_databaseName) {
        return;
    }
    if (active()) {
        throw EDatabaseError(
            QStringLiteral("%1: DatabaseName cannot be changed while the table is open; close it first").arg(displayName()));
    }
    m_databaseName = alias;
}

void TTable::setTableName(const QString &name)
{
    if (name == m_tableName) {
        return;
    }
    if (active()) {
        throw EDatabaseError(
            QStringLiteral("%1: TableName cannot be changed while the table is open; close it first").arg(displayName()));
    }
    m_tableName = name;
}

QString TTable::displayName() const
{
    if (!objectName().isEmpty()) {
        return objectName();
    }
    return m_tableName.isEmpty() ? QStringLiteral("The table") : QStringLiteral("Table '%1'").arg(m_tableName);
}

void TTable::doOpen()
{
    if (!m_session) {
        throw EDatabaseError(QStringLiteral("%1 has no session to resolve alias '%2'").arg(displayName(), m_databaseName));
    }
    if (m_databaseName.isEmpty()) {
        throw EDatabaseError(QStringLiteral("%1: DatabaseName is not set").arg(displayName()));
    }
    if (m_tableName.isEmpty()) {
        throw EDatabaseError(QStringLiteral("%1: TableName is not set").arg(displayName()));
    }
    const db::AliasEntry &entry = m_session->config().resolve(m_databaseName);
    auto cursor = std::make_unique<Cursor>();
    cursor->alias = entry.name;
    cursor->file = entry.path;
    const QString where = QStringLiteral("the database file %1 of alias '%2'").arg(entry.path, entry.name);

    const QFileInfo info(entry.path);
    if (!info.exists()) {
        throw EDatabaseError(QStringLiteral("%1: %2 does not exist").arg(displayName(), where));
    }
    if (info.isDir()) {
        throw EDatabaseError(QStringLiteral("%1: %2 is a directory, not a database").arg(displayName(), where));
    }

    std::unique_ptr<db::Connection> connection;
    QList<Column> columns;
    try {
        // Read before anything could write: a file that is not a database must stay as it was.
        const auto verify = [&](db::Connection::Mode mode) {
            connection = std::make_unique<db::Connection>(entry.path, mode);
            connection->exec(QStringLiteral("PRAGMA busy_timeout=5000"));
            try {
                connection->queryText(QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 1"));
            } catch (const db::SqliteError &error) {
                if (error.primaryCode() == SQLITE_NOTADB) {
                    throw EDatabaseError(QStringLiteral("%1: %2 is not a database").arg(displayName(), where));
                }
                throw;
            }
        };
        try {
            verify(db::Connection::Mode::Existing);
        } catch (const db::SqliteError &error) {
            // A write-protected file in WAL mode, in a folder where SQLite cannot make its
            // shared-memory file, can still be browsed without locks.
            const bool writeProtected = !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
            if (!writeProtected
                || (error.primaryCode() != SQLITE_READONLY && error.primaryCode() != SQLITE_CANTOPEN)) {
                throw;
            }
            connection.reset();
            verify(db::Connection::Mode::Immutable);
        }

        TableSchema schema = readSchema(*connection, m_tableName, displayName(), where);
        cursor->table = schema.table;
        cursor->key = schema.key;
        cursor->assignedKey = schema.assignedKey;
        columns = std::move(schema.columns);
    } catch (const db::SqliteError &error) {
        throw EDatabaseError(QStringLiteral("%1: cannot open %2: %3").arg(displayName(), where, error.message()));
    }

    // The field list: the persistent fields, each checked against its column, or one new field
    // per column.
    const QList<TField *> &persistent = persistentFields();
    if (!persistent.isEmpty()) {
        for (TField *field : persistent) {
            const auto column = std::find_if(columns.cbegin(), columns.cend(), [&](const Column &c) {
                return c.name.compare(field->fieldName(), Qt::CaseInsensitive) == 0;
            });
            if (column == columns.cend()) {
                throw EDatabaseError(QStringLiteral("%1: field '%2' does not exist in table '%3'")
                                         .arg(displayName(), field->fieldName(), cursor->table));
            }
            checkFieldAgainstColumn(*field, *column, displayName(), cursor->table);
            // The column refuses nulls whatever the description says; refuse them here with a
            // message naming the field rather than at the database.
            if (column->notNull && !column->readOnly()) {
                field->setRequired(true);
            }
            field->setReadOnly(column->readOnly());
            cursor->columns.append(column->name);
            cursor->kinds.append(field->kind());
        }
        setFieldList(persistent);
    } else {
        std::vector<std::unique_ptr<TField>> fields;
        for (const Column &column : std::as_const(columns)) {
            fields.push_back(makeField(column));
            cursor->columns.append(column.name);
            cursor->kinds.append(column.kind.value_or(FieldKind::Other));
        }
        setOwnedFields(std::move(fields));
    }
    for (int i = 0; i < cursor->kinds.size(); ++i) {
        if (!fields().at(i)->readOnly()) {
            cursor->writable.append(i);
        }
        if (cursor->kinds.at(i) != FieldKind::Other) {
            cursor->compared.append(i);
        }
    }

    try {
        cursor->readOnly = connection->isReadOnly();
        // The journal mode stays as the file has it: it is stored in the file, other programs
        // rely on it (WAL does not work on a network share), and opening for a look must not
        // write. With a rollback journal another program's commit waits for every reader's
        // shared lock to go; no statement here stays stepped between two calls (each read is
        // reset on the way out), so between user actions this connection holds no lock at all.
        // Synchronous, like the busy timeout set above, is this connection's own: a post is on
        // disk when it returns.
        connection->exec(QStringLiteral("PRAGMA synchronous=FULL"));

        prepareStatements(*connection, *cursor);
    } catch (const db::SqliteError &error) {
        throw EDatabaseError(QStringLiteral("%1: cannot open %2: %3").arg(displayName(), where, error.message()));
    }
    m_connection = std::move(connection);
    m_cursor = std::move(cursor);
}

void TTable::prepareStatements(db::Connection &connection, Cursor &cursor)
{
    const QString table = quoted(cursor.table);
    const QString &key = cursor.key;
    QStringList selected{key};
    for (const QString &column : std::as_const(cursor.columns)) {
        selected.append(quoted(column));
    }
    const QString select = QStringLiteral("SELECT %1 FROM %2 ").arg(selected.join(QStringLiteral(", ")), table);
    // {key} in a clause stands for what finds a row.
    auto prepare = [&](const QString &clause) {
        return std::make_unique<db::Statement>(connection, select + QString(clause).replace(QStringLiteral("{key}"), key));
    };
    cursor.first = prepare(QStringLiteral("ORDER BY {key} LIMIT 1"));
    cursor.last = prepare(QStringLiteral("ORDER BY {key} DESC LIMIT 1"));
    cursor.after = prepare(QStringLiteral("WHERE {key} > ? ORDER BY {key} LIMIT 1"));
    cursor.before = prepare(QStringLiteral("WHERE {key} < ? ORDER BY {key} DESC LIMIT 1"));
    cursor.read = prepare(QStringLiteral("WHERE {key} = ?"));
    cursor.rowsFirst = prepare(QStringLiteral("ORDER BY {key} LIMIT ?"));
    cursor.rowsLast = prepare(QStringLiteral("ORDER BY {key} DESC LIMIT ?"));
    cursor.rowsAfter = prepare(QStringLiteral("WHERE {key} > ? ORDER BY {key} LIMIT ?"));
    cursor.rowsBefore = prepare(QStringLiteral("WHERE {key} < ? ORDER BY {key} DESC LIMIT ?"));
    // Two subqueries: SQLite answers a lone min() or max() from the b-tree's ends, but
    // min() and max() in one select scan the table.
    cursor.bounds = std::make_unique<db::Statement>(
        connection, QStringLiteral("SELECT (SELECT min(") + key + QStringLiteral(") FROM ") + table
                        + QStringLiteral("), (SELECT max(") + key + QStringLiteral(") FROM ") + table + QStringLiteral(")"));
    cursor.seek = prepare(QStringLiteral("WHERE {key} >= ? ORDER BY {key} LIMIT 1"));

    // The row must still hold what was read, compared in the form it was read in: a value
    // stored in another type (2 in a boolean, 1.5 in an integer) reads back converted, and
    // comparing the raw value would refuse every post on that row as changed by another user.
    // Columns of no kind are never written, so a change to them does not matter here.
    QStringList matches{key + QStringLiteral(" = ?")};
    for (int i : std::as_const(cursor.compared)) {
        const QString column = quoted(cursor.columns.at(i));
        switch (cursor.kinds.at(i)) {
        case FieldKind::String:
            matches.append(QStringLiteral("CAST(%1 AS TEXT) IS ?").arg(column));
            break;
        case FieldKind::Integer:
        case FieldKind::AutoInc:
            matches.append(QStringLiteral("CAST(%1 AS INTEGER) IS ?").arg(column));
            break;
        case FieldKind::Boolean:
            matches.append(QStringLiteral("(%1 <> 0) IS ?").arg(column));
            break;
        case FieldKind::Other:
            break;
        }
    }
    const QString original = matches.join(QStringLiteral(" AND "));
    QStringList written, placeholders, assignments;
    if (!cursor.assignedKey.isEmpty()) {
        // Numbered as the database numbers row IDs: one past the largest.
        written.append(quoted(cursor.assignedKey));
        placeholders.append(QStringLiteral("(SELECT coalesce(max(") + quoted(cursor.assignedKey)
                            + QStringLiteral("), 0) + 1 FROM ") + table + QStringLiteral(")"));
    }
    for (int index : std::as_const(cursor.writable)) {
        written.append(quoted(cursor.columns.at(index)));
        placeholders.append(QStringLiteral("?"));
        assignments.append(quoted(cursor.columns.at(index)) + QStringLiteral(" = ?"));
    }
    const QString returning = QStringLiteral(" RETURNING ") + key;
    if (written.isEmpty()) {
        cursor.insert = std::make_unique<db::Statement>(
            connection, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table) + returning);
    } else {
        cursor.insert = std::make_unique<db::Statement>(
            connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, written.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")))
                            + returning);
    }
    if (assignments.isEmpty()) {
        assignments.append(key + QStringLiteral(" = ") + key);
    }
    cursor.update = std::make_unique<db::Statement>(
        connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), original));
    cursor.remove = std::make_unique<db::Statement>(
        connection, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, original));
}

void TTable::doClose()
{
    m_cursor.reset();
    m_connection.reset();
}

namespace {

RowData readRow(const db::Statement &statement, const QList<FieldKind> &kinds)
{
    RowData row;
    row.key = statement.columnInt64(0);
    row.values.reserve(kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        const int column = i + 1;
        if (statement.isNull(column)) {
            row.values.append(QVariant());
            continue;
        }
        switch (kinds.at(i)) {
        case FieldKind::String:
            row.values.append(statement.columnText(column));
            break;
        case FieldKind::Integer:
        case FieldKind::AutoInc: {
            const qint64 number = statement.columnInt64(column);
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
                row.values.append(int(number));
            } else {
                row.values.append(qlonglong(number));
            }
            break;
        }
        case FieldKind::Boolean:
            row.values.append(statement.columnInt64(column) != 0);
            break;
        case FieldKind::Other: {
            // Shown, never written back: a number in the text SQLite gives it, a blob by size.
            const QVariant stored = statement.column(column);
            if (stored.typeId() == QMetaType::QByteArray) {
                const qsizetype bytes = stored.toByteArray().size();
                row.values.append(bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes));
            } else {
                row.values.append(statement.columnText(column));
            }
            break;
        }
        }
    }
    return row;
}

std::optional<RowData> readOne(db::Statement &statement, const QList<FieldKind> &kinds, const QVariantList &binds)
{
    db::StatementReset reset(statement);
    statement.bindAll(binds);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRow(statement, kinds);
}

std::vector<RowData> readMany(db::Statement &statement, const QList<FieldKind> &kinds, const QVariantList &binds)
{
    db::StatementReset reset(statement);
    statement.bindAll(binds);
    std::vector<RowData> rows;
    while (statement.step()) {
        rows.push_back(readRow(statement, kinds));
    }
    return rows;
}

// The values of the given fields, in the form they are bound in.
QVariantList valuesAt(const QList<QVariant> &values, const QList<int> &indexes)
{
    QVariantList picked;
    for (int index : indexes) {
        picked.append(values.value(index));
    }
    return picked;
}

} // namespace

std::optional<RowData> TTable::doFirst() const
{
    return readOne(*m_cursor->first, m_cursor->kinds, {});
}

std::optional<RowData> TTable::doLast() const
{
    return readOne(*m_cursor->last, m_cursor->kinds, {});
}

std::optional<RowData> TTable::doAfter(qint64 key) const
{
    return readOne(*m_cursor->after, m_cursor->kinds, {key});
}

std::optional<RowData> TTable::doBefore(qint64 key) const
{
    return readOne(*m_cursor->before, m_cursor->kinds, {key});
}

std::optional<RowData> TTable::doRead(qint64 key) const
{
    return readOne(*m_cursor->read, m_cursor->kinds, {key});
}

std::vector<RowData> TTable::doRows(std::optional<qint64> from, int count, bool forward) const
{
    std::vector<RowData> rows;
    if (forward) {
        rows = from ? readMany(*m_cursor->rowsAfter, m_cursor->kinds, {*from, count})
                    : readMany(*m_cursor->rowsFirst, m_cursor->kinds, {count});
    } else {
        rows = from ? readMany(*m_cursor->rowsBefore, m_cursor->kinds, {*from, count})
                    : readMany(*m_cursor->rowsLast, m_cursor->kinds, {count});
        std::reverse(rows.begin(), rows.end());
    }
    return rows;
}

namespace {

struct Bounds {
    qint64 min = 0;
    qint64 max = 0;
};

std::optional<Bounds> readBounds(db::Statement &statement)
{
    db::StatementReset reset(statement);
    if (!statement.step() || statement.isNull(0)) {
        return std::nullopt;
    }
    return Bounds{statement.columnInt64(0), statement.columnInt64(1)};
}

} // namespace

double TTable::doPosition(qint64 key) const
{
    const std::optional<Bounds> bounds = readBounds(*m_cursor->bounds);
    if (!bounds || bounds->max <= bounds->min) {
        return 0.0;
    }
    return std::clamp(double(key - bounds->min) / double(bounds->max - bounds->min), 0.0, 1.0);
}

std::optional<RowData> TTable::doSeek(double fraction) const
{
    const std::optional<Bounds> bounds = readBounds(*m_cursor->bounds);
    if (!bounds) {
        return std::nullopt;
    }
    const qint64 target = bounds->min + qint64(fraction * double(bounds->max - bounds->min));
    return readOne(*m_cursor->seek, m_cursor->kinds, {std::clamp(target, bounds->min, bounds->max)});
}

qint64 TTable::doInsert(const QList<QVariant> &values)
{
    try {
        db::Transaction transaction(*m_connection);
        qint64 key = 0;
        {
            db::StatementReset reset(*m_cursor->insert);
            m_cursor->insert->bindAll(valuesAt(values, m_cursor->writable));
            // The statement returns the new row's key; stepping on to its end finishes it.
            if (m_cursor->insert->step()) {
                key = m_cursor->insert->columnInt64(0);
                while (m_cursor->insert->step()) {
                }
            }
        }
        transaction.commit();
        return key;
    } catch (const db::SqliteError &error) {
        throw EDatabaseError(QStringLiteral("%1: the new row could not be written: %2").arg(displayName(), error.message()));
    }
}

void TTable::doUpdate(qint64 key, const QList<QVariant> &original, const QList<QVariant> &values)
{
    try {
        db::Transaction transaction(*m_connection);
        int changed = 0;
        {
            db::StatementReset reset(*m_cursor->update);
            QVariantList binds = valuesAt(values, m_cursor->writable);
            binds.append(key);
            binds.append(valuesAt(original, m_cursor->compared));
            m_cursor->update->bindAll(binds);
            m_cursor->update->step();
            changed = m_connection->changes();
        }
        if (changed == 0) {
            throw EDatabaseError(QStringLiteral("The row with ID %1 was changed or deleted by another user since it was "
                                                "read; your changes are kept in the editor")
                                     .arg(key));
        }
        transaction.commit();
    } catch (const db::SqliteError &error) {
        throw EDatabaseError(
            QStringLiteral("%1: the row with ID %2 could not be written: %3").arg(displayName()).arg(key).arg(error.message()));
    }
}

void TTable::doDelete(qint64 key, const QList<QVariant> &original)
{
    try {
        db::Transaction transaction(*m_connection);
        int changed = 0;
        {
            db::StatementReset reset(*m_cursor->remove);
            QVariantList binds{key};
            binds.append(valuesAt(original, m_cursor->compared));
            m_cursor->remove->bindAll(binds);
            m_cursor->remove->step();
            changed = m_connection->changes();
        }
        if (changed == 0) {
            throw EDatabaseError(QStringLiteral("The row with ID %1 was changed or deleted by another user since it was "
                                                "read; it was not deleted")
                                     .arg(key));
        }
        transaction.commit();
    } catch (const db::SqliteError &error) {
        throw EDatabaseError(
            QStringLiteral("%1: the row with ID %2 could not be deleted: %3").arg(displayName()).arg(key).arg(error.message()));
    }
}

bool TTable::doCanModify() const
{
    return !m_cachedUpdates && m_cursor && !m_cursor->readOnly;
}

QString TTable::doReadOnlyReason() const
{
    if (m_cachedUpdates) {
        return QStringLiteral("%1 is read-only: it holds cached updates, which this program never applies")
            .arg(displayName());
    }
    if (m_cursor && m_cursor->readOnly) {
        return QStringLiteral("%1 is read-only: the database file %2 of alias '%3' cannot be written")
            .arg(displayName(), m_cursor->file, m_cursor->alias);
    }
    return TDataSet::doReadOnlyReason();
}
