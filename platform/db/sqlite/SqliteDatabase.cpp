#include "SqliteDatabase.h"

#include "AliasEntry.h"
#include "SqliteTable_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace db::sqlite {

QString SqliteDatabase::pathKey()
{
    return QStringLiteral("path");
}

QString SqliteDatabase::name() const
{
    return QStringLiteral("sqlite");
}

QStringList SqliteDatabase::keys() const
{
    return {pathKey()};
}

QString SqliteDatabase::problem(const QString &alias, const QString &key, const QString &value) const
{
    if (key == pathKey() && value.isEmpty()) {
        return QCoreApplication::translate("AliasConfig", "the path of alias '%1' is empty").arg(alias);
    }
    return QString();
}

QString SqliteDatabase::kept(const QString &key, const QString &value, const QString &folder) const
{
    if (key != pathKey()) {
        return value;
    }
    // "~/" is the user's home folder, as a shell would read it; other paths are absolute or
    // relative to the configuration's folder.
    const bool home = value.startsWith(QStringLiteral("~/"));
    return QDir::cleanPath(home ? QDir::home().absoluteFilePath(value.mid(2)) : QDir(folder).absoluteFilePath(value));
}

QString SqliteDatabase::lack(const AliasEntry &entry) const
{
    if (entry.settings.count(pathKey()) == 0) {
        return QCoreApplication::translate("AliasConfig", "alias '%1' has no path").arg(entry.name);
    }
    return QString();
}

QString SqliteDatabase::keyRefusal(const QString &key, const QString &alias) const
{
    return QCoreApplication::translate("AliasConfig", "unknown key '%1' in alias '%2'; the keys are driver and path")
        .arg(key, alias);
}

QString SqliteDatabase::describe(const AliasEntry &entry) const
{
    return entry.setting(pathKey());
}

bool SqliteDatabase::present(const AliasEntry &entry) const
{
    return QFileInfo::exists(entry.setting(pathKey()));
}

QString SqliteDatabase::database(const AliasEntry &entry) const
{
    return QCoreApplication::translate("SqliteDatabase", "the database file %1").arg(entry.setting(pathKey()));
}

std::unique_ptr<TableDriver> SqliteDatabase::openTable(const AliasEntry &entry, const QString &owner) const
{
    return makeDriver(entry, owner);
}

} // namespace db::sqlite
