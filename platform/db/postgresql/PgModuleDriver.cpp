/*
 * Splits the PostgreSQL driver in two: questions about an alias's settings are answered here from
 * ServerSettings, while opening, making and watching a table are handed to the driver inside a
 * loaded module. Those three calls go through server(), which loads the module on first use and
 * keeps its driver for the calls that follow. A failed load surfaces from them as an exception.
 */
#include "PgModuleDriver.h"

#include "AliasEntry.h"
#include "EDatabaseError.h"
#include "ModuleLibrary.h"
#include "ServerSettings.h"
#include "TableDriver_p.h"

#include <QCoreApplication>
#include <QStringList>

namespace db::pg {

QString PgModuleDriver::name() const
{
    return QStringLiteral("postgresql");
}

QStringList PgModuleDriver::keys() const
{
    return ServerSettings::keys();
}

QString PgModuleDriver::problem(const QString &alias, const QString &key, const QString &value) const
{
    return ServerSettings::problem(alias, key, value);
}

// "driver" is written into the message because ServerSettings::keys() does not hold it; the other
// names follow that list.
QString PgModuleDriver::keyRefusal(const QString &key, const QString &alias) const
{
    return QCoreApplication::translate("AliasConfig",
                                       "unknown key '%1' in alias '%2'; the keys of a postgresql alias are driver, %3")
        .arg(key, alias, ServerSettings::keys().join(QStringLiteral(", ")));
}

QString PgModuleDriver::describe(const AliasEntry &entry) const
{
    const QString settings = ServerSettings::of(entry).describe();
    // With host=db1 and port=5433 this gives "postgresql host=db1 port=5433"; without settings the
    // bare name, with no trailing space.
    return settings.isEmpty() ? name() : name() + QLatin1Char(' ') + settings;
}

QString PgModuleDriver::database(const AliasEntry &entry) const
{
    return QCoreApplication::translate("PgDatabase", "the PostgreSQL database %1")
        .arg(ServerSettings::of(entry).describe());
}

std::unique_ptr<TableDriver> PgModuleDriver::openTable(const AliasEntry &entry, const QString &owner,
                                                       Credentials &credentials) const
{
    return server(entry).openTable(entry, owner, credentials);
}

std::optional<QString> PgModuleDriver::init(const AliasEntry &entry, const TableDefinition &definition) const
{
    return server(entry).init(entry, definition);
}

std::optional<QString> PgModuleDriver::watch(const AliasEntry &entry, const QString &table, bool remove) const
{
    return server(entry).watch(entry, table, remove);
}

const DatabaseDriver &PgModuleDriver::server(const AliasEntry &entry)
{
    using Entry = const DatabaseDriver *(*)();
    // Loaded once; a module that failed is looked for again next time (it may have been
    // installed meanwhile).
    static const DatabaseDriver *loaded = nullptr;
    if (!loaded) {
        // The pointer kept in `loaded` outlives this local object, so the library must stay loaded
        // after it is destroyed.
        const ModuleLibrary module(moduleName(), entryPoint);
        if (!module.entry()) {
            throw EDatabaseError(QCoreApplication::translate("PgDatabase",
                                                             "Alias '%1' names a PostgreSQL database, but the "
                                                             "PostgreSQL driver %2 cannot be used: %3")
                                     .arg(entry.name, module.file(), module.problem()));
        }
        // The compiler cannot check this cast: Entry must match the signature of
        // reportpad_postgresql_driver() in PgModule.cpp.
        loaded = reinterpret_cast<Entry>(module.entry())();
    }
    return *loaded;
}

} // namespace db::pg
