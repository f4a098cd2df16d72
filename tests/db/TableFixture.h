#pragma once

#include "LayoutDatabase.h"
#include "LayoutRows.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "TTable.h"
#include "TestDrivers.h"

#include <QDebug>

#include <memory>
#include <ostream>

using testsupport::row;

// A field of `table` by its name as the source spells it, in UTF-8.
inline TField &field(TTable &table, const char *name)
{
    return *table.fieldByName(QString::fromUtf8(name));
}

// A layout database of the test's own, and tables over it made the way a window makes them.
class TableFixture {
public:
    explicit TableFixture(const std::vector<LayoutRow> &rows = {},
                          testsupport::Journal journal = testsupport::Journal::Rollback)
        : database(std::in_place, rows, journal), session(database->session())
    {
    }
    explicit TableFixture(Driver driver, const std::vector<LayoutRow> &rows = {})
    {
        if (driver == Driver::Sqlite) {
            database.emplace(rows);
            session = database->session();
        } else {
            server = std::make_unique<testsupport::ServerLayoutDatabase>(testServer(), rows);
            session = server->session();
        }
    }

    // SQL on a connection of the fixture's own: '?' parameters, integers and booleans read as
    // qlonglong on either driver.
    void exec(const QString &sql, const QVariantList &binds = {}) const
    {
        server ? server->exec(sql, binds) : database->exec(sql, binds);
    }
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {}) const
    {
        return server ? server->query(sql, binds) : database->query(sql, binds);
    }

    // A closed table over alias 报表, table item, named `name` for messages.
    std::unique_ptr<TTable> table(const QString &name = QStringLiteral("Table2"))
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(name);
        table->setSession(session.get());
        table->setDatabaseName(LayoutTable::alias());
        table->setTableName(LayoutTable::tableName());
        return table;
    }

    std::unique_ptr<TTable> openTable(const QString &name = QStringLiteral("Table2"))
    {
        auto opened = table(name);
        opened->open();
        return opened;
    }

    // The table's rows as stored, in ID order: ID, 项目, com, line, 内容, 是否打印.
    QList<QVariantList> stored() const
    {
        return query(QStringLiteral("SELECT \"ID\", \"项目\", com, line, \"内容\", \"是否打印\" FROM item ORDER BY \"ID\""));
    }

    std::optional<testsupport::LayoutDatabase> database;  // the SQLite file, when the table is there
    std::unique_ptr<testsupport::ServerLayoutDatabase> server;  // or the server's database
    std::unique_ptr<db::Session> session;
};

// The message of the EDatabaseError `call` raises, or "(no error)".
template <class Call>
QString errorOf(Call &&call)
{
    try {
        call();
    } catch (const Exception &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}
