/*
 * Parses the configuration file once and keeps the result, so later edits go unseen.
 */
#include "Session.h"

namespace db {

Session::Session(QString configPath) : m_configPath(std::move(configPath))
{
}

const AliasConfig &Session::config() const
{
    if (!m_config) {
        m_config = AliasConfig::fromFile(m_configPath);
    }
    return *m_config;
}

} // namespace db
