/*
 * Points an environment variable at a test's configuration and restores it at destruction.
 */
#include "ExportedConfig.h"

#include <QFile>
#include <QtGlobal>

namespace testsupport {

namespace {
const char configVariable[] = "REPORTPAD_DB_CONFIG";
}

ExportedConfig::~ExportedConfig()
{
    if (!m_exported) {
        return;
    }
    // A variable that was set but empty comes back empty, not unset.
    if (m_previous) {
        qputenv(configVariable, *m_previous);
    } else {
        qunsetenv(configVariable);
    }
}

void ExportedConfig::point(const QString &configPath)
{
    // Only the first call saves: a second would remember the test's own path as the previous
    // value.
    if (!m_exported) {
        if (qEnvironmentVariableIsSet(configVariable)) {
            m_previous = qgetenv(configVariable);
        }
        m_exported = true;
    }
    qputenv(configVariable, QFile::encodeName(configPath));
}

} // namespace testsupport
