/*
 * Keeps the layout table's names, columns and sample rows in one place and makes a new SQLite file
 * from them. definition() joins the names and the given rows into a db::TableDefinition, which
 * createStatement() and createLayoutDatabase() hand to SqliteDatabase. On the way rowValues()
 * turns unset optionals into NULLs.
 */
#include "LayoutTable.h"

#include "EDatabaseError.h"
#include "SqliteDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

namespace LayoutTable {

QString alias()
{
    return QStringLiteral("报表");
}

QString tableName()
{
    return QStringLiteral("item");
}

QString idField()
{
    return QStringLiteral("ID");
}

QString itemField()
{
    return QStringLiteral("项目");
}

QString comField()
{
    return QStringLiteral("com");
}

QString lineField()
{
    return QStringLiteral("line");
}

QString contentField()
{
    return QStringLiteral("内容");
}

QString printField()
{
    return QStringLiteral("是否打印");
}

namespace {

// An invalid QVariant stands for NULL: an unset com gives QVariant(), while 40 gives a QVariant
// holding 40.
template <class T>
QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The values follow the order of table.columns in definition(), so a column added or moved there
// must be added or moved here too. ID is left out because it is the key, not one of the columns.
QVariantList rowValues(const LayoutRow &row)
{
    return {orNull(row.item), orNull(row.com), orNull(row.line), orNull(row.content), row.print};
}

} // namespace

db::TableDefinition definition(const std::vector<LayoutRow> &rows)
{
    db::TableDefinition table;
    table.name = tableName();
    table.key = idField();
    // Only 是否打印 sets the third value, which makes it NOT NULL; LayoutRow::print is a plain bool to
    // match.
    table.columns = {{itemField(), QStringLiteral("VARCHAR(50)")},
                     {comField(), QStringLiteral("INTEGER")},
                     {lineField(), QStringLiteral("INTEGER")},
                     {contentField(), QStringLiteral("VARCHAR(50)")},
                     {printField(), QStringLiteral("BOOLEAN"), true}};
    for (const LayoutRow &row : rows) {
        table.rows.append(rowValues(row));
    }
    return table;
}

QString createStatement()
{
    return db::sqlite::SqliteDatabase::createStatement(definition({}));
}

std::vector<LayoutRow> sampleRows()
{
    // Each row places the elements that print one field, along a diagonal 80 pixels apart.
    // Every element prints from the last row, so its 内容 is the report's title.
    return {
        {QStringLiteral("项目"), 40, 1, QStringLiteral("项目名称"), true},
        {QStringLiteral("com"), 120, 2, QStringLiteral("横向位置"), true},
        {QStringLiteral("ID"), 200, 3, QStringLiteral("编号"), true},
        {QStringLiteral("line"), 280, 4, QStringLiteral("行号"), false},
        {QStringLiteral("是否打印"), 360, 5, QStringLiteral("打印标记"), true},
        {QStringLiteral("内容"), 440, 6, QStringLiteral("二〇二四年度销售汇总报表"), true},
    };
}

void createLayoutDatabase(const QString &path, const std::vector<LayoutRow> &rows)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is missing; isSymLink() catches
    // that case, so no file is made at the far end of a dangling link.
    if (info.exists() || info.isSymLink()) {
        throw EDatabaseError(
            QCoreApplication::translate("LayoutTable",
                                        "The file %1 already exists; a layout database is only made in a new file")
                .arg(path));
    }
    db::sqlite::SqliteDatabase::createDatabase(path, definition(rows));
}

} // namespace LayoutTable
