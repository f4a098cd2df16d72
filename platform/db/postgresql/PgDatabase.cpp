#include "PgDatabase.h"

#include "AliasEntry.h"
#include "PgDriver_p.h"
#include "ServerSettings.h"

#include <QCoreApplication>

namespace db::pg {

QString PgDatabase::name() const
{
    return QStringLiteral("postgresql");
}

QStringList PgDatabase::keys() const
{
    return ServerSettings::keys();
}

QString PgDatabase::problem(const QString &alias, const QString &key, const QString &value) const
{
    return ServerSettings::problem(alias, key, value);
}

QString PgDatabase::keyRefusal(const QString &key, const QString &alias) const
{
    return QCoreApplication::translate("AliasConfig",
                                       "unknown key '%1' in alias '%2'; the keys of a postgresql alias are driver, %3")
        .arg(key, alias, ServerSettings::keys().join(QStringLiteral(", ")));
}

QString PgDatabase::describe(const AliasEntry &entry) const
{
    const QString settings = ServerSettings::of(entry).describe();
    return settings.isEmpty() ? name() : name() + QLatin1Char(' ') + settings;
}

QString PgDatabase::database(const AliasEntry &entry) const
{
    return QCoreApplication::translate("PgDatabase", "the PostgreSQL database %1")
        .arg(ServerSettings::of(entry).describe());
}

std::unique_ptr<TableDriver> PgDatabase::openTable(const AliasEntry &entry, const QString &owner) const
{
    return makeDriver(entry, owner);
}

} // namespace db::pg
