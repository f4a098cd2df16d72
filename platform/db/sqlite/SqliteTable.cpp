#include "SqliteTable_p.h"

#include "SqliteConnection.h"
#include "EDatabaseError.h"
#include "ForeignValue.h"
#include "SqliteError.h"
#include "SqliteProblem_p.h"
#include "SqliteTextStarts_p.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace db::sqlite {

QString quoted(const QString &identifier)
{
    QString doubled = identifier;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// The field kind of a declared type, by the rules SQLite itself uses to give a column its
// affinity (any case, the first rule that matches): a type containing INT holds integers; one
// containing CHAR, CLOB or TEXT holds text, with the size in parentheses a limit on CHAR types
// only (VARCHAR(50)); BOOL and BOOLEAN, which SQLite stores as numbers, are booleans. Anything
// else (REAL, NUMERIC, DATE, BLOB, no type) has no kind here.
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

std::unique_ptr<SqliteConnection> probeDatabaseFile(const QString &file, const QString &owner, const QString &where)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        throw EDatabaseError(QCoreApplication::translate("TTable", "%1: %2 does not exist").arg(owner, where));
    }
    if (info.isDir()) {
        throw EDatabaseError(
            QCoreApplication::translate("TTable", "%1: %2 is a directory, not a database").arg(owner, where));
    }

    std::unique_ptr<SqliteConnection> connection;
    // Read before anything could write: a file that is not a database must stay as it was.
    const auto verify = [&](SqliteConnection::Mode mode) {
        connection = std::make_unique<SqliteConnection>(file, mode);
        connection->exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        try {
            connection->queryText(QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 1"));
        } catch (const SqliteError &error) {
            if (error.primaryCode() == SQLITE_NOTADB) {
                throw EDatabaseError(
                    QCoreApplication::translate("TTable", "%1: %2 is not a database").arg(owner, where));
            }
            throw;
        }
    };
    try {
        verify(SqliteConnection::Mode::Existing);
    } catch (const SqliteError &error) {
        // A write-protected file in WAL mode, in a folder where SQLite cannot make its
        // shared-memory file, can still be browsed without locks.
        const bool writeProtected = !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
        if (!writeProtected
            || (error.primaryCode() != SQLITE_READONLY && error.primaryCode() != SQLITE_CANTOPEN)) {
            throw;
        }
        connection.reset();
        verify(SqliteConnection::Mode::Immutable);
    }
    return connection;
}

TableSchema readSchema(SqliteConnection &connection, const QString &tableName, const QString &owner,
                       const QString &where)
{
    TableSchema schema;
    {
        SqliteStatement object(connection, QStringLiteral("SELECT name, type FROM sqlite_schema "
                                                        "WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"));
        object.bind(1, tableName);
        if (!object.step()) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: table '%2' does not exist in %3")
                                     .arg(owner, tableName, where));
        }
        schema.table = object.columnText(0);
        if (object.columnText(1) == QStringLiteral("view")) {
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1: '%2' in %3 is a view; this program edits a table")
                    .arg(owner, schema.table, where));
        }
    }
    bool withoutRowid = false;
    {
        SqliteStatement list(connection, QStringLiteral("SELECT wr FROM pragma_table_list "
                                                      "WHERE schema = 'main' AND name = ?"));
        list.bind(1, schema.table);
        withoutRowid = list.step() && list.columnInt64(0) != 0;
    }

    // Hidden 1 marks a virtual table's hidden column; 2 and 3 generated columns.
    SqliteStatement info(connection, QStringLiteral("SELECT name, type, \"notnull\", pk, hidden, dflt_value IS NOT NULL "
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
        column.hasDefault = info.columnInt64(5) != 0;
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
            throw EDatabaseError(
                QCoreApplication::translate("TTable",
                                            "%1: table '%2' in %3 has no row IDs and no single integer primary "
                                            "key, so this program cannot tell its rows apart")
                    .arg(owner, schema.table, where));
        }
        schema.key = quoted(key->name);
        schema.assignedKey = key->name;
    } else {
        const bool keyIsRowid =
            key && key->type.simplified().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
        if (key && !keyIsRowid) {
            schema.assignedKey = key->name;
        }
        // A column may take any of the row ID's names, and then that name means the column,
        // which need not tell rows apart: the row ID is reached through a name no column has.
        const auto taken = [&](const QString &name) {
            return std::any_of(schema.columns.cbegin(), schema.columns.cend(), [&](const Column &column) {
                return column.name.compare(name, Qt::CaseInsensitive) == 0;
            });
        };
        for (const QString &name : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
            if (!taken(name)) {
                schema.key = name;
                break;
            }
        }
        if (schema.key.isEmpty()) {
            if (!keyIsRowid) {
                throw EDatabaseError(QCoreApplication::translate(
                                         "TTable", "%1: table '%2' in %3 has columns named rowid, _rowid_ and oid and "
                                                   "no INTEGER PRIMARY KEY, so this program cannot tell its rows apart")
                                         .arg(owner, schema.table, where));
            }
            schema.key = quoted(key->name);
        }
    }
    return schema;
}

void applyConnectionSettings(SqliteConnection &connection)
{
    // The journal mode stays as the file has it: it is stored in the file, other programs
    // rely on it (WAL does not work on a network share), and opening for a look must not
    // write. With a rollback journal another program's commit waits for every reader's
    // shared lock to go; no statement here stays stepped between two calls (each read is
    // reset on the way out), so between user actions this connection holds no lock at all.
    // Synchronous, like the busy timeout set by the probe, is this connection's own: a post is
    // on disk when it returns.
    connection.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

LazyStatement::LazyStatement() = default;
LazyStatement::LazyStatement(SqliteConnection &connection, QString sql) : m_connection(&connection), m_sql(std::move(sql))
{
}
LazyStatement::LazyStatement(LazyStatement &&) noexcept = default;
LazyStatement &LazyStatement::operator=(LazyStatement &&) noexcept = default;
LazyStatement::~LazyStatement() = default;

SqliteStatement &LazyStatement::operator*()
{
    if (!m_prepared) {
        m_prepared = std::make_unique<SqliteStatement>(*m_connection, m_sql);
    }
    return *m_prepared;
}

Statements::Statements() = default;
Statements::Statements(Statements &&) noexcept = default;
Statements &Statements::operator=(Statements &&) noexcept = default;
Statements::~Statements() = default;

QString readSelect(const TableLayout &layout)
{
    QStringList selected{layout.key};
    for (const QString &column : std::as_const(layout.columns)) {
        selected.append(quoted(column));
    }
    return QStringLiteral("SELECT %1 FROM %2 ").arg(selected.join(QStringLiteral(", ")), quoted(layout.table));
}

Statements prepareStatements(SqliteConnection &connection, const TableLayout &layout)
{
    Statements statements;
    const QString table = quoted(layout.table);
    const QString &key = layout.key;
    const QString select = readSelect(layout);
    // {key} in a clause stands for what finds a row.
    auto prepare = [&](const QString &clause) {
        return LazyStatement(connection, select + QString(clause).replace(QStringLiteral("{key}"), key));
    };
    statements.first = prepare(QStringLiteral("ORDER BY {key} LIMIT 1"));
    statements.last = prepare(QStringLiteral("ORDER BY {key} DESC LIMIT 1"));
    statements.after = prepare(QStringLiteral("WHERE {key} > ? ORDER BY {key} LIMIT 1"));
    statements.before = prepare(QStringLiteral("WHERE {key} < ? ORDER BY {key} DESC LIMIT 1"));
    statements.read = prepare(QStringLiteral("WHERE {key} = ?"));
    statements.rowsFirst = prepare(QStringLiteral("ORDER BY {key} LIMIT ?"));
    statements.rowsLast = prepare(QStringLiteral("ORDER BY {key} DESC LIMIT ?"));
    statements.rowsAfter = prepare(QStringLiteral("WHERE {key} > ? ORDER BY {key} LIMIT ?"));
    statements.rowsBefore = prepare(QStringLiteral("WHERE {key} < ? ORDER BY {key} DESC LIMIT ?"));
    // Two subqueries: SQLite answers a lone min() or max() from the b-tree's ends, but
    // min() and max() in one select scan the table.
    statements.bounds = LazyStatement(
        connection, QStringLiteral("SELECT (SELECT min(") + key + QStringLiteral(") FROM ") + table
                        + QStringLiteral("), (SELECT max(") + key + QStringLiteral(") FROM ") + table + QStringLiteral(")"));
    statements.seek = prepare(QStringLiteral("WHERE {key} >= ? ORDER BY {key} LIMIT 1"));

    // The row must still hold what was read, compared as stored: a value of another form than
    // its field's kind (2 in a boolean, 1.5 or 'abc' in an integer, a blob or text that is not
    // UTF-8 in a string) is read and bound back as it is, and the comparison applies neither
    // affinity (the unary plus) nor the column's collation, so it holds exactly when the value
    // is the one that was read. Columns of no kind are never written, so a change to them does
    // not matter here.
    QStringList matches{key + QStringLiteral(" = ?")};
    for (int i : std::as_const(layout.compared)) {
        matches.append(QStringLiteral("+%1 IS ? COLLATE BINARY").arg(quoted(layout.columns.at(i))));
    }
    statements.table = table;
    statements.original = allOf(matches);
    statements.assignedKey = layout.assignedKey.isEmpty() ? QString() : quoted(layout.assignedKey);
    statements.returning = QStringLiteral(" RETURNING ") + key;
    statements.holds = LazyStatement(
        connection, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, statements.original));
    statements.remove = LazyStatement(
        connection, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, statements.original));
    if (!layout.assignedKey.isEmpty()) {
        statements.largestKey = LazyStatement(
            connection, QStringLiteral("SELECT max(%1) FROM %2").arg(statements.assignedKey, table));
    }
    return statements;
}

SqliteStatement &Statements::update(SqliteConnection &connection, const QStringList &columns)
{
    std::unique_ptr<SqliteStatement> &statement = updates[columns];
    if (!statement) {
        QStringList assignments;
        for (const QString &column : columns) {
            assignments.append(quoted(column) + QStringLiteral(" = ?"));
        }
        statement = std::make_unique<SqliteStatement>(
            connection,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), original));
    }
    return *statement;
}

SqliteStatement &Statements::insert(SqliteConnection &connection, const QStringList &columns)
{
    std::unique_ptr<SqliteStatement> &statement = inserts[columns];
    if (!statement) {
        QStringList written, placeholders;
        if (!assignedKey.isEmpty()) {
            // Numbered as the database numbers row IDs: one past the largest.
            written.append(assignedKey);
            placeholders.append(
                QStringLiteral("(SELECT coalesce(max(%1), 0) + 1 FROM %2)").arg(assignedKey, table));
        }
        for (const QString &column : columns) {
            written.append(quoted(column));
            placeholders.append(QStringLiteral("?"));
        }
        const QString sql = written.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, written.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
        statement = std::make_unique<SqliteStatement>(connection, sql + returning);
    }
    return *statement;
}

QString blobSize(qint64 bytes)
{
    return bytes == 1 ? QCoreApplication::translate("TTable", "1 byte")
                      : QCoreApplication::translate("TTable", "%1 bytes").arg(bytes);
}

namespace {

// A number as it reads in a field of `kind`: an integer as int when it fits, a boolean as
// bool.
QVariant numberFor(qint64 number, FieldKind kind)
{
    if (kind == FieldKind::Boolean) {
        return number != 0;
    }
    if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
        return int(number);
    }
    return qlonglong(number);
}

// Text as SQLite hands it out, or nothing when its bytes are not UTF-8 (a file written by a
// tool that does not check), which no QString could give back byte for byte.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

QVariant textValue(const QByteArray &bytes, bool blob, FieldKind kind, qint64 number)
{
    if (kind == FieldKind::Other) {
        return blob ? blobSize(bytes.size()) : QString::fromUtf8(bytes);
    }
    std::optional<QString> text = blob ? std::nullopt : utf8Text(bytes);
    if (text && kind == FieldKind::String) {
        return *text;
    }
    ForeignValue foreign;
    foreign.stored = text ? QVariant(*text) : QVariant(bytes);
    foreign.textBytes = !blob && !text;
    foreign.shown = blob ? blobSize(bytes.size()) : QString::fromUtf8(bytes);
    foreign.converted = kind == FieldKind::String ? QVariant(foreign.shown) : numberFor(number, kind);
    return QVariant::fromValue(foreign);
}

QVariant readValue(const SqliteStatement &statement, int column, FieldKind kind)
{
    switch (statement.storage(column)) {
    case SqliteStatement::Storage::Null:
        return QVariant();
    case SqliteStatement::Storage::Integer: {
        const qint64 number = statement.columnInt64(column);
        if (kind == FieldKind::Integer || kind == FieldKind::AutoInc
            || (kind == FieldKind::Boolean && (number == 0 || number == 1))) {
            return numberFor(number, kind);
        }
        break;
    }
    case SqliteStatement::Storage::Real:
        break;
    case SqliteStatement::Storage::Text:
        // The number is SQLite's own reading of the text, as a report asks for it.
        return textValue(statement.columnBytes(column), false, kind, statement.columnInt64(column));
    case SqliteStatement::Storage::Blob:
        return textValue(statement.column(column).toByteArray(), true, kind, 0);
    }
    // A number where the field's kind holds none of its sort (a real in an integer field, 2 in
    // a boolean one, a number in a string column of no affinity), or in a column of no kind:
    // shown as the database writes it.
    if (kind == FieldKind::Other) {
        return statement.columnText(column);
    }
    ForeignValue foreign;
    foreign.stored = statement.column(column);
    foreign.shown = statement.columnText(column);
    foreign.converted =
        kind == FieldKind::String ? QVariant(foreign.shown) : numberFor(statement.columnInt64(column), kind);
    return QVariant::fromValue(foreign);
}

RowData readRow(const SqliteStatement &statement, const QList<FieldKind> &kinds)
{
    RowData row;
    row.key = statement.columnInt64(0);
    row.values.reserve(kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        row.values.append(readValue(statement, i + 1, kinds.at(i)));
    }
    return row;
}

std::optional<RowData> readOne(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds,
                               TextStarts *starts)
{
    if (starts) {
        std::vector<RowData> rows = starts->read(statement, kinds, binds);
        return rows.empty() ? std::nullopt : std::optional<RowData>(std::move(rows.front()));
    }
    StatementReset reset(statement);
    statement.bindAll(binds);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRow(statement, kinds);
}

std::vector<RowData> readMany(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds,
                              TextStarts *starts)
{
    if (starts) {
        return starts->read(statement, kinds, binds);
    }
    StatementReset reset(statement);
    statement.bindAll(binds);
    std::vector<RowData> rows;
    while (statement.step()) {
        rows.push_back(readRow(statement, kinds));
    }
    return rows;
}

std::optional<Bounds> readBounds(SqliteStatement &statement)
{
    StatementReset reset(statement);
    if (!statement.step() || statement.isNull(0)) {
        return std::nullopt;
    }
    return Bounds{statement.columnInt64(0), statement.columnInt64(1)};
}

} // namespace db::sqlite
