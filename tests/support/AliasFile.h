#pragma once

#include "AliasConfig.h"
#include "ServerSettings.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes a new alias configuration at `configPath` (replacing any file there) that holds alias
// `alias` alone, through the configuration's own writer, as `reportpad-db set` writes it. A
// relative `databasePath` is resolved against the configuration's folder. Tests whose subject is
// the file's text write that text themselves instead.
inline void writeAliasFile(const QString &configPath, const QString &alias, const QString &databasePath)
{
    db::AliasConfig config = db::AliasConfig::parse(QByteArray(), configPath);
    config.setAlias(alias, databasePath);
    config.save();
}

// As writeAliasFile, for an alias that names a PostgreSQL server.
inline void writeServerAliasFile(const QString &configPath, const QString &alias, const db::ServerSettings &settings)
{
    db::AliasConfig config = db::AliasConfig::parse(QByteArray(), configPath);
    config.setDriverAlias(alias, QStringLiteral("postgresql"), settings.given());
    config.save();
}

} // namespace testsupport
