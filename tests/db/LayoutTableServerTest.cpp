/*
 * Checks what createLayoutTable makes on a real PostgreSQL server: columns, primary key, numbering
 * and values, and that a failed call changes nothing. Each test takes an empty database from
 * freshDatabase(), connects to it, creates the table and reads the result back over the same
 * connection.
 */
#include "EDatabaseError.h"
#include "LayoutTable.h"
#include "PgConnection.h"
#include "ServerFixture.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A database of the test's own on the shared server, so the table name is free.
db::ServerSettings freshDatabase(const QString &name)
{
    // PostgreSQL cannot drop the database a session is connected to, so this connection uses the
    // server's own settings and not the new name.
    db::PgConnection owner(QStringLiteral("setup"), testServer().settings());
    const QString quoted = owner.quoteIdentifier(name);
    // Clears what an earlier run left. The drop fails while another session is on that database,
    // so tests that hold a connection open need different names.
    owner.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted));
    owner.exec(QStringLiteral("CREATE DATABASE %1").arg(quoted));
    db::ServerSettings settings = testServer().settings();
    // The plain name goes here; the quoted form is only for SQL text.
    settings.dbname = name;
    return settings;
}

// The columns as the server describes them: name, type, length, nullable, identity.
QStringList columnsOf(db::PgConnection &connection, const QString &table)
{
    // Length and identity generation are NULL where they do not apply; the '-' keeps a field in
    // their place, so an integer column that may be NULL reads "com integer - YES NO -".
    const db::PgResult result = connection.exec(
        QStringLiteral("SELECT column_name, data_type, coalesce(character_maximum_length::text, '-'), is_nullable, "
                       "is_identity, coalesce(identity_generation, '-') FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position"),
        {table});
    QStringList columns;
    for (int row = 0; row < result.rowCount(); ++row) {
        QStringList parts;
        for (int column = 0; column < result.columnCount(); ++column) {
            parts.append(result.text(row, column));
        }
        columns.append(parts.join(QLatin1Char(' ')));
    }
    return columns;
}

TEST(LayoutTableOnAServer, HasTheColumnsOfTheFileFormAndTheRowsGiven)
{
    db::PgConnection connection(QStringLiteral("报表"), freshDatabase(QStringLiteral("layout_columns")));
    const std::vector<LayoutRow> rows = LayoutTable::sampleRows();
    LayoutTable::createLayoutTable(connection, rows);

    EXPECT_EQ(columnsOf(connection, LayoutTable::tableName()),
              QStringList({QStringLiteral("ID integer - NO YES BY DEFAULT"),
                           QStringLiteral("项目 character varying 50 YES NO -"),
                           QStringLiteral("com integer - YES NO -"),
                           QStringLiteral("line integer - YES NO -"),
                           QStringLiteral("内容 character varying 50 YES NO -"),
                           QStringLiteral("是否打印 boolean - NO NO -")}));
    const db::PgResult key = connection.exec(QStringLiteral(
        "SELECT k.column_name FROM information_schema.table_constraints c JOIN information_schema.key_column_usage k "
        "USING (constraint_schema, constraint_name) WHERE c.table_name = 'item' AND c.constraint_type = 'PRIMARY KEY'"));
    // A key over two columns would give two rows here, and a missing key none.
    ASSERT_EQ(key.rowCount(), 1);
    EXPECT_EQ(key.text(0, 0), LayoutTable::idField());

    // The server numbered the rows in the order given, and kept every value and NULL.
    const db::PgResult stored = connection.exec(
        QStringLiteral("SELECT \"ID\", \"项目\", \"com\", \"line\", \"内容\", \"是否打印\" FROM \"item\" ORDER BY \"ID\""));
    // Fatal on a mismatch, so that rows.at() below stays within range.
    ASSERT_EQ(stored.rowCount(), int(rows.size()));
    for (int i = 0; i < stored.rowCount(); ++i) {
        const LayoutRow &row = rows.at(size_t(i));
        EXPECT_EQ(stored.value(i, 0), QVariant(qlonglong(i + 1)));
        // An unset optional must come back as an invalid QVariant, which tells NULL from an empty
        // string or 0.
        EXPECT_EQ(stored.value(i, 1), row.item ? QVariant(*row.item) : QVariant());
        EXPECT_EQ(stored.value(i, 2), row.com ? QVariant(qlonglong(*row.com)) : QVariant());
        EXPECT_EQ(stored.value(i, 3), row.line ? QVariant(qlonglong(*row.line)) : QVariant());
        EXPECT_EQ(stored.value(i, 4), row.content ? QVariant(*row.content) : QVariant());
        EXPECT_EQ(stored.value(i, 5), QVariant(row.print));
    }
}

TEST(LayoutTableOnAServer, IsNeverMadeOverATableThatExists)
{
    db::PgConnection connection(QStringLiteral("报表"), freshDatabase(QStringLiteral("layout_twice")));
    LayoutRow nulls;
    // Only the flag is given a value, as its column is NOT NULL; the four optionals stay unset and
    // are stored as NULL.
    nulls.print = false;
    LayoutTable::createLayoutTable(connection, {nulls});
    try {
        LayoutTable::createLayoutTable(connection, LayoutTable::sampleRows());
        FAIL() << "made twice";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Table 'item' already exists in the database of alias '报表'; a layout "
                                                  "table is only made where there is none"));
    }
    const db::PgResult stored = connection.exec(QStringLiteral("SELECT \"项目\", \"是否打印\" FROM \"item\""));
    // One row with a NULL item and a false flag is the row of the first call, so the second
    // neither replaced the table nor added to it.
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_FALSE(stored.value(0, 0).isValid());
    EXPECT_EQ(stored.value(0, 1), QVariant(false));
    // A row the table refuses leaves no table behind: all or nothing.
    db::PgConnection again(QStringLiteral("报表"), freshDatabase(QStringLiteral("layout_refused")));
    // 51 characters are one more than the column's 50, and PostgreSQL raises an error instead of
    // cutting the text. The other values fit, so the length alone causes the refusal.
    EXPECT_THROW(LayoutTable::createLayoutTable(again, {LayoutRow{QStringLiteral("x").repeated(51), 1, 1, {}, true}}),
                 EDatabaseError);
    // to_regclass gives NULL for an unknown table where a select from it would raise an error.
    // That this query runs at all also shows the connection is not stuck in an aborted
    // transaction.
    EXPECT_EQ(again.exec(QStringLiteral("SELECT to_regclass('item') IS NULL")).value(0, 0), QVariant(true));
}

} // namespace
