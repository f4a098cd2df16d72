/*
 * Works out where a user's first layout database lives, makes it when needed and records its alias
 * in the engine's configuration. init() looks the alias up first: a defined one goes to its driver
 * or is left alone, an undefined one gets a file at path() and then an entry. initOnFirstStart()
 * runs init() only when no configuration is in place. Failures leave as exceptions, since nothing
 * here catches them.
 */
#include "DefaultDatabase.h"

#include "AliasConfig.h"
#include "DriverRegistry.h"
#include "EDatabaseError.h"
#include "LayoutTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace DefaultDatabase {

QString path()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value counts as unset, so "data" falls back to the home folder, while "/data"
    // gives /data/reportpad/报表.sqlite.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/reportpad/") + LayoutTable::alias() + QStringLiteral(".sqlite");
}

QString init()
{
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    const QString alias = LayoutTable::alias();
    if (const db::AliasEntry *existing = config.find(alias)) {
        // A driver that makes tables where its aliases point (a server) makes the layout table
        // there; a database file is the user's.
        if (const db::DatabaseDriver *driver = db::DriverRegistry::find(existing->driver)) {
            // An empty optional means the driver made nothing itself; control then falls through
            // to the message that nothing was changed.
            if (const std::optional<QString> done =
                    driver->init(*existing, LayoutTable::definition(LayoutTable::sampleRows()))) {
                return *done;
            }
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
    // A failed creation throws before this point, so no alias is recorded for it. setAlias()
    // changes the object in memory and save() writes it out; if save() throws, the new file stays
    // and the next init() registers it.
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
