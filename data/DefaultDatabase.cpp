#include "DefaultDatabase.h"

#include "AliasConfig.h"
#include "EDatabaseError.h"
#include "LayoutTable.h"
#include "PgConnection.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace DefaultDatabase {

QString path()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/reportpad/") + LayoutTable::alias() + QStringLiteral(".sqlite");
}

namespace {

// The layout table and its sample rows in the server database an alias names, unless a table
// of that name (in any case, as tables open) is there already.
QString initOnServer(const db::AliasEntry &entry)
{
    const db::ServerSettings server = db::ServerSettings::of(entry);
    db::PgConnection connection(entry.name, server);
    const QString schema = server.schemaOrDefault();
    // The schema and table as the program finds them when it opens the alias: the names as
    // given, or differing only in case.
    const db::PgResult schemas = connection.exec(
        QStringLiteral("SELECT nspname FROM pg_namespace WHERE lower(nspname) = lower($1) "
                       "ORDER BY nspname = $1 DESC LIMIT 1"),
        {schema});
    if (schemas.rowCount() == 0) {
        throw EDatabaseError(QCoreApplication::translate("DefaultDatabase",
                                                         "Schema '%1' does not exist in the PostgreSQL database %2 of "
                                                         "alias '%3'; create it on the server first, or name another "
                                                         "with schema=")
                                 .arg(schema, server.describe(), entry.name));
    }
    const db::PgResult found = connection.exec(
        QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE lower(c.relname) = lower($1) AND n.nspname = $2"),
        {LayoutTable::tableName(), schemas.text(0, 0)});
    if (found.text(0, 0).toInt() > 0) {
        return QCoreApplication::translate("DefaultDatabase",
                                           "Alias '%1' names the PostgreSQL database %2, which has table %3 "
                                           "already; nothing was changed.")
            .arg(entry.name, server.describe(), LayoutTable::tableName());
    }
    const std::vector<LayoutRow> rows = LayoutTable::sampleRows();
    LayoutTable::createLayoutTable(connection, rows, schemas.text(0, 0));
    return QCoreApplication::translate("DefaultDatabase",
                                       "Created table %1 with %2 sample rows in the PostgreSQL database %3 of "
                                       "alias '%4'.")
        .arg(LayoutTable::tableName())
        .arg(rows.size())
        .arg(server.describe(), entry.name);
}

} // namespace

QString init()
{
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    const QString alias = LayoutTable::alias();
    if (const db::AliasEntry *existing = config.find(alias)) {
        if (existing->driver == QStringLiteral("postgresql")) {
            return initOnServer(*existing);
        }
        return QCoreApplication::translate("DefaultDatabase",
                                           "Alias '%1' is already defined in %2 (database %3); nothing was changed.")
            .arg(existing->name, config.filePath(), existing->target());
    }
    const QString database = path();
    QString done;
    if (QFileInfo::exists(database)) {
        done = QCoreApplication::translate("DefaultDatabase", "Registered the existing database %1 (left as it was)")
                   .arg(database);
    } else {
        const QString folder = QFileInfo(database).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw EDatabaseError(
                QCoreApplication::translate("DefaultDatabase", "Cannot create the folder %1").arg(folder));
        }
        const std::vector<LayoutRow> rows = LayoutTable::sampleRows();
        LayoutTable::createLayoutDatabase(database, rows);
        done = QCoreApplication::translate("DefaultDatabase", "Created %1 with table %2 and %3 sample rows")
                   .arg(database, LayoutTable::tableName())
                   .arg(rows.size());
    }
    config.setAlias(alias, database);
    config.save();
    return QCoreApplication::translate("DefaultDatabase", "%1; alias '%2' is defined in %3.")
        .arg(done, alias, config.filePath());
}

bool initOnFirstStart()
{
    // A configuration named on purpose is the user's business: if it is missing, the engine
    // says so rather than us writing a file wherever the variable points.
    if (!qEnvironmentVariable("REPORTPAD_DB_CONFIG").isEmpty()) {
        return false;
    }
    if (QFileInfo::exists(db::AliasConfig::defaultPath())) {
        return false;
    }
    init();
    return true;
}

} // namespace DefaultDatabase
