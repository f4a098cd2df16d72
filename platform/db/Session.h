#pragma once

#include "AliasConfig.h"
#include "Credentials.h"

#include <QString>

#include <chrono>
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

    // How long one piece of database work a table does for the user (an open, a read, a post)
    // may run on a database file before it is stopped, so that no window freezes for good: as
    // long as a server lets a statement run (pg::statementTimeoutMs). Tables take it when they
    // open.
    static constexpr std::chrono::milliseconds defaultTimeLimit{30000};
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Where the tables of server aliases get passwords that ~/.pgpass does not hold.
    Credentials &credentials() const { return m_credentials; }

private:
    QString m_configPath;
    std::chrono::milliseconds m_timeLimit = defaultTimeLimit;
    mutable std::optional<AliasConfig> m_config;
    mutable Credentials m_credentials;
};

} // namespace db
