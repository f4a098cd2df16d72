#pragma once

#include "AliasConfig.h"

#include <QString>

#include <optional>

namespace db {

// Where tables find their aliases. The program has one, made by the application object from
// the default configuration file (AliasConfig::defaultPath()); tests make their own over a
// temporary file.
class Session {
public:
    explicit Session(QString configPath);
    // The configuration is read on first use, so that its errors arise where a table opens.
    // A configuration that failed to read is read again on the next use.
    const AliasConfig &config() const;
    const QString &configPath() const { return m_configPath; }

private:
    QString m_configPath;
    mutable std::optional<AliasConfig> m_config;
};

} // namespace db
