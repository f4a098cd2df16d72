#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace testsupport {

// Points REPORTPAD_DB_CONFIG, which the program reads at start-up, at a test's own alias
// configuration, and puts back what was there when it goes: a test database exports its
// configuration through one of these, so the tests that start the program in-process find it.
class ExportedConfig {
public:
    ExportedConfig() = default;
    ExportedConfig(const ExportedConfig &) = delete;
    ExportedConfig &operator=(const ExportedConfig &) = delete;
    ~ExportedConfig();

    // The first call remembers the variable's value (or that it was unset).
    void point(const QString &configPath);

private:
    std::optional<QByteArray> m_previous;
    bool m_exported = false;
};

} // namespace testsupport
