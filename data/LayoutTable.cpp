#include "LayoutTable.h"

#include "Connection.h"
#include "EDatabaseError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <memory>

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

QString createStatement()
{
    return QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), "
                          "com INTEGER, line INTEGER, \"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL)");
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

namespace {

template <class T>
QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

void removeCreated(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

void fill(db::Connection &connection, const std::vector<LayoutRow> &rows)
{
    connection.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    connection.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    db::Transaction transaction(connection);
    connection.exec(createStatement());
    db::Statement insert(connection,
                         QStringLiteral("INSERT INTO \"item\" (\"项目\", \"com\", \"line\", \"内容\", \"是否打印\") "
                                        "VALUES (?, ?, ?, ?, ?)"));
    for (const LayoutRow &row : rows) {
        insert.bindAll({orNull(row.item), orNull(row.com), orNull(row.line), orNull(row.content), row.print});
        insert.step();
        insert.reset();
    }
    transaction.commit();
}

} // namespace

void createLayoutDatabase(const QString &path, const std::vector<LayoutRow> &rows)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        throw EDatabaseError(
            QStringLiteral("The file %1 already exists; a layout database is only made in a new file").arg(path));
    }
    try {
        auto connection = std::make_unique<db::Connection>(path, db::Connection::Mode::Create);
        fill(*connection, rows);
    } catch (...) {
        removeCreated(path);
        throw;
    }
}

} // namespace LayoutTable
