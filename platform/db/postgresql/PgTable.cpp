// The shape of a table on a PostgreSQL server, read from the server's catalogue, and the
// statements the driver prepares for it (PgDriver.cpp): keyset reads by the primary key with
// LIMIT, optimistic writes that find the row as it was read; and how a row of their results
// reads.

#include "PgDriver_p.h"

#include "PgConnection.h"
#include "PgResult.h"

#include <QCoreApplication>

#include <limits>

namespace db::pg {

namespace {

// The field kind of a column of the server's type `typeName` (pg_type.typname). Types with no
// kind here are shown, never written.
std::optional<FieldKind> kindOfType(const QString &typeName)
{
    if (typeName == QStringLiteral("int2") || typeName == QStringLiteral("int4")
        || typeName == QStringLiteral("int8")) {
        return FieldKind::Integer;
    }
    if (typeName == QStringLiteral("varchar") || typeName == QStringLiteral("bpchar")
        || typeName == QStringLiteral("text")) {
        return FieldKind::String;
    }
    if (typeName == QStringLiteral("bool")) {
        return FieldKind::Boolean;
    }
    return std::nullopt;
}

} // namespace

PgConnection::Step schemaQuery(const QString &tableName, const QString &schemaName)
{
    // One question for the schema, the table and its columns: only the alias's schema is looked
    // in, never the role's search_path (a schema named after the user, first on the default
    // path, with a table of the same name must not take over); the names as given first, then
    // any other that differs only in case, as the server folds names written without quotes.
    // A row with no schema oid: no such schema; no table oid: no such table there.
    return {QStringLiteral(
                "WITH s AS (SELECT oid, nspname FROM pg_namespace WHERE lower(nspname) = lower($1) "
                "ORDER BY nspname = $1 DESC LIMIT 1), "
                "c AS (SELECT c.oid, c.relname, c.relkind FROM pg_class c JOIN s ON c.relnamespace = s.oid "
                "WHERE lower(c.relname) = lower($2) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                "ORDER BY c.relname = $2 DESC LIMIT 1) "
                "SELECT s.oid, s.nspname, c.oid, c.relname, c.relkind, a.attname, "
                "format_type(a.atttypid, a.atttypmod), t.typname, a.attnotnull, "
                "a.attgenerated <> '', a.attidentity <> '' "
                "OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false), "
                "CASE WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod >= 4 "
                "THEN a.atttypmod - 4 ELSE 0 END, "
                "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                "AND a.attnum = ANY (i.indkey)), "
                "d.adbin IS NOT NULL OR a.attidentity <> '' "
                "FROM (SELECT 1) one LEFT JOIN s ON true LEFT JOIN c ON true "
                "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND c.relkind NOT IN ('v', 'm') AND a.attnum > 0 "
                "AND NOT a.attisdropped "
                "LEFT JOIN pg_type t ON t.oid = a.atttypid "
                "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                "ORDER BY a.attnum"),
            {schemaName, tableName},
            {}};
}

QList<QStringList> schemaRows(const PgResult &result)
{
    QList<QStringList> rows;
    for (int row = 0; row < result.rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < result.columnCount(); ++column) {
            values.append(result.isNull(row, column) ? QString() : result.text(row, column));
        }
        rows.append(values);
    }
    return rows;
}

TableSchema schemaFrom(const PgConnection &connection, const QList<QStringList> &rows, const QString &tableName,
                       const QString &schemaName, const QString &owner, const QString &where, ServerTable &table)
{
    enum { SchemaOid, SchemaName, Oid, Name, Kind, Column, Type, TypeName, NotNull, Generated, Numbered, Size,
           Primary, Default };
    const auto flag = [](const QString &text) { return text == QStringLiteral("t"); };
    if (rows.isEmpty() || rows.first().at(SchemaOid).isNull()) {
        throw EDatabaseError(QCoreApplication::translate("TTable", "%1: schema '%2' does not exist in %3")
                                 .arg(owner, schemaName, where));
    }
    const QStringList &found = rows.first();
    if (found.at(Oid).isNull()) {
        throw EDatabaseError(QCoreApplication::translate("TTable", "%1: table '%2' does not exist in %3")
                                 .arg(owner, tableName, where));
    }
    TableSchema schema;
    schema.table = found.at(Name);
    const QString kind = found.at(Kind);
    if (kind == QStringLiteral("v") || kind == QStringLiteral("m")) {
        throw EDatabaseError(
            QCoreApplication::translate("TTable", "%1: '%2' in %3 is a view; this program edits a table")
                .arg(owner, schema.table, where));
    }
    table.oid = found.at(Oid);
    table.name = schema.table;
    table.qualified =
        connection.quoteIdentifier(found.at(SchemaName)) + QLatin1Char('.') + connection.quoteIdentifier(schema.table);
    table.integerColumns.clear();

    QList<int> keyColumns;
    QList<bool> numbered;
    for (const QStringList &row : rows) {
        if (row.at(Column).isNull()) {
            continue;  // a table without columns
        }
        db::Column column;
        column.name = row.at(Column);
        column.type = row.at(Type);
        column.kind = kindOfType(row.at(TypeName));
        column.size = column.kind == FieldKind::String ? row.at(Size).toInt() : 0;
        column.notNull = flag(row.at(NotNull));
        column.generated = flag(row.at(Generated));
        column.hasDefault = flag(row.at(Default));
        numbered.append(flag(row.at(Numbered)));
        if (flag(row.at(Primary))) {
            keyColumns.append(int(schema.columns.size()));
        }
        if (column.kind == FieldKind::Integer) {
            table.integerColumns.insert(column.name);
        }
        schema.columns.append(column);
    }
    // Rows are told apart by a single integer primary key, as the file's rows by their ID.
    if (keyColumns.size() != 1 || schema.columns[keyColumns.first()].kind != FieldKind::Integer) {
        throw EDatabaseError(QCoreApplication::translate("TTable",
                                                         "%1: table '%2' in %3 has no single integer primary key, so "
                                                         "this program cannot tell its rows apart")
                                 .arg(owner, schema.table, where));
    }
    db::Column &key = schema.columns[keyColumns.first()];
    key.kind = FieldKind::AutoInc;
    schema.key = connection.quoteIdentifier(key.name);
    if (!numbered.at(keyColumns.first())) {
        schema.assignedKey = key.name;
    }
    return schema;
}

TableSchema readTableSchema(PgConnection &connection, const QString &tableName, const QString &schemaName,
                            const QString &owner, const QString &where, ServerTable &table)
{
    const PgConnection::Step query = schemaQuery(tableName, schemaName);
    return schemaFrom(connection, schemaRows(connection.exec(query.sql, query.values)), tableName, schemaName, owner,
                      where, table);
}

namespace {

// A boolean field on an integer column, which keeps it as 0 or 1.
bool booleanInIntegers(const ServerTable &table, const TableLayout &layout, int field)
{
    return layout.kinds.at(field) == FieldKind::Boolean && table.integerColumns.contains(layout.columns.at(field));
}

} // namespace

QString insertSql(const PgConnection &connection, const ServerTable &serverTable, const TableLayout &layout,
                  const QList<int> &fields)
{
    const QString &table = serverTable.qualified;
    QStringList written, placeholders;
    if (!layout.assignedKey.isEmpty()) {
        written.append(connection.quoteIdentifier(layout.assignedKey));
        placeholders.append(QStringLiteral("(SELECT coalesce(max(%1), 0) + 1 FROM %2)")
                                .arg(connection.quoteIdentifier(layout.assignedKey), table));
    }
    int parameter = 1;
    for (int index : fields) {
        written.append(connection.quoteIdentifier(layout.columns.at(index)));
        placeholders.append(booleanInIntegers(serverTable, layout, index)
                                ? QStringLiteral("$%1::boolean::integer").arg(parameter)
                                : QStringLiteral("$%1").arg(parameter));
        ++parameter;
    }
    const QString returning = QStringLiteral(" RETURNING ") + layout.key;
    if (written.isEmpty()) {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table) + returning;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, written.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")))
           + returning;
}

QList<PreparedSql> tableStatements(const PgConnection &connection, const ServerTable &serverTable,
                                   const TableLayout &layout)
{
    const QString &table = serverTable.qualified;
    const QString &key = layout.key;
    const auto quote = [&](const QString &name) { return connection.quoteIdentifier(name); };
    QStringList selected{key};
    for (const QString &column : layout.columns) {
        selected.append(quote(column));
    }
    const QString select = QStringLiteral("SELECT %1 FROM %2 ").arg(selected.join(QStringLiteral(", ")), table);
    QList<PreparedSql> statements;
    const auto add = [&](const char *name, const QString &clause) {
        statements.append({QString::fromLatin1(name), select + QString(clause).replace(QStringLiteral("{key}"), key)});
    };
    add("first", QStringLiteral("ORDER BY {key} LIMIT 1"));
    add("last", QStringLiteral("ORDER BY {key} DESC LIMIT 1"));
    add("after", QStringLiteral("WHERE {key} > $1 ORDER BY {key} LIMIT 1"));
    add("before", QStringLiteral("WHERE {key} < $1 ORDER BY {key} DESC LIMIT 1"));
    add("read", QStringLiteral("WHERE {key} = $1"));
    add("seek", QStringLiteral("WHERE {key} >= $1 ORDER BY {key} LIMIT 1"));
    add("rowsFirst", QStringLiteral("ORDER BY {key} LIMIT $1"));
    add("rowsLast", QStringLiteral("ORDER BY {key} DESC LIMIT $1"));
    add("rowsAfter", QStringLiteral("WHERE {key} > $1 ORDER BY {key} LIMIT $2"));
    add("rowsBefore", QStringLiteral("WHERE {key} < $1 ORDER BY {key} DESC LIMIT $2"));
    statements.append({QStringLiteral("bounds"),
                       QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(key, table)});

    // The row with the key $first whose `fields` hold the values that follow.
    const auto matching = [&](int first, const QList<int> &fields) {
        QStringList matches{QStringLiteral("%1 = $%2").arg(key).arg(first)};
        int parameter = first + 1;
        for (int i : fields) {
            const QString column = quote(layout.columns.at(i));
            const QString match = booleanInIntegers(serverTable, layout, i)
                                      ? QStringLiteral("(%1 <> 0) IS NOT DISTINCT FROM $%2::boolean")
                                      : QStringLiteral("%1 IS NOT DISTINCT FROM $%2");
            matches.append(match.arg(column).arg(parameter++));
        }
        return matches.join(QStringLiteral(" AND "));
    };
    // The row must still hold what was read; a value of a column of no kind is never
    // written, so a change to it does not matter here.
    const auto original = [&](int first) { return matching(first, layout.compared); };
    statements.append({QStringLiteral("holding"), select + QStringLiteral("WHERE ") + matching(1, layout.writable)});
    QStringList assignments;
    if (!layout.assignedKey.isEmpty()) {
        // The insert's max + 1 waits for any other program's insert into the table to end, so
        // that two workstations never take the same number, nor one a number whose insert
        // may still be committing. The lock is the table's own (a tag and its oid) and goes
        // with the transaction.
        statements.append({QStringLiteral("numbering"),
                           QStringLiteral("SELECT pg_advisory_xact_lock((x'52504144'::bigint << 32) | $1::oid::bigint)")});
    }
    int parameter = 1;
    for (int index : layout.writable) {
        const QString value = booleanInIntegers(serverTable, layout, index)
                                  ? QStringLiteral("$%1::boolean::integer").arg(parameter)
                                  : QStringLiteral("$%1").arg(parameter);
        assignments.append(QStringLiteral("%1 = %2").arg(quote(layout.columns.at(index)), value));
        ++parameter;
    }
    if (assignments.isEmpty()) {
        assignments.append(key + QStringLiteral(" = ") + key);
    }
    statements.append({QStringLiteral("update"),
                       QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                           .arg(table, assignments.join(QStringLiteral(", ")), original(parameter))});
    statements.append({QStringLiteral("remove"), QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, original(1))});
    statements.append({QStringLiteral("holds"), QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, original(1))});
    return statements;
}

RowData readRow(const PgResult &result, int row, const QList<FieldKind> &kinds)
{
    RowData data;
    data.key = result.text(row, 0).toLongLong();
    data.values.reserve(kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        const int column = i + 1;
        if (result.isNull(row, column)) {
            data.values.append(QVariant());
            continue;
        }
        switch (kinds.at(i)) {
        case FieldKind::Integer:
        case FieldKind::AutoInc: {
            const qint64 number = result.text(row, column).toLongLong();
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
                data.values.append(int(number));
            } else {
                data.values.append(qlonglong(number));
            }
            break;
        }
        case FieldKind::Boolean:
            data.values.append(result.value(row, column).toBool());
            break;
        case FieldKind::String:
        case FieldKind::Other:
            data.values.append(result.text(row, column));
            break;
        }
    }
    return data;
}

} // namespace db::pg
