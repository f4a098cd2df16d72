#pragma once

#include "AliasFile.h"
#include "Session.h"
#include "SqliteShell.h"
#include "TTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A database made with the sqlite3 shell, as a user makes one, under alias 报表, and tables over
// it made the way a window makes them.
class ShellMadeDatabase : public testing::Test {
protected:
    void make(const QString &sql)
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::runSqliteShell(path(), sql);
        const QString config = dir.filePath(QStringLiteral("databases.ini"));
        testsupport::writeAliasFile(config, QStringLiteral("报表"), path());
        session = std::make_unique<db::Session>(config);
    }

    std::unique_ptr<TTable> table(const QString &name = QStringLiteral("Table2"))
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(name);
        table->setSession(session.get());
        table->setDatabaseName(QStringLiteral("报表"));
        table->setTableName(QStringLiteral("item"));
        return table;
    }

    // Rows as the shell prints them: "a|b|c" lines.
    QString select(const QString &sql) { return testsupport::runSqliteShell(path(), sql).trimmed(); }

    QString path() const { return dir.filePath(QStringLiteral("layout.sqlite")); }
    // How the sentences name the table.
    QString item() const
    {
        return QStringLiteral("table 'item' in the database file %1 of alias '报表'").arg(path());
    }

    QTemporaryDir dir;
    std::unique_ptr<db::Session> session;
};
