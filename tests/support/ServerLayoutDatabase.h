#pragma once

#include "ExportedConfig.h"
#include "LayoutTable.h"
#include "PostgresServer.h"
#include "Session.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class PgConnection;
}

namespace testsupport {

// The server's twin of LayoutDatabase: a new database of its own on `server` (borrowed),
// holding the layout table with `rows` as `reportpad-db init` makes it, and an alias
// configuration in a temporary folder in which alias "报表" names it. The database is dropped
// with the object.
class ServerLayoutDatabase {
public:
    explicit ServerLayoutDatabase(PostgresServer &server, const std::vector<LayoutRow> &rows = {});
    ~ServerLayoutDatabase();
    ServerLayoutDatabase(const ServerLayoutDatabase &) = delete;
    ServerLayoutDatabase &operator=(const ServerLayoutDatabase &) = delete;

    QString folder() const;
    QString configPath() const;
    QString databaseName() const { return m_name; }
    db::ServerSettings settings() const;

    std::unique_ptr<db::Session> session() const;
    // As LayoutDatabase::exportConfigToEnvironment.
    void exportConfigToEnvironment();

    // SQL on a session of its own, as the superuser; '?' parameters are bound in order, as on
    // SQLite. Rows come as LayoutDatabase gives them: integers and booleans as qlonglong (a
    // boolean as 0 or 1), text as QString, NULL as an invalid QVariant.
    void exec(const QString &sql, const QVariantList &binds = {}) const;
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {}) const;

private:
    PostgresServer &m_server;
    QString m_name;
    QTemporaryDir m_dir;
    ExportedConfig m_exportedConfig;
};

} // namespace testsupport
