#pragma once

#include "DatabaseDriver.h"

namespace db::pg {

// The PostgreSQL driver as the registry holds it: what an alias's settings mean (ServerSettings)
// is known here, without libpq; reaching a server goes to the driver in the module reportpad-pg
// (PgDatabase, over libpq), loaded the first time an alias is opened, made or watched. A program
// on a file never loads libpq and the twenty libraries it brings.
class PgModuleDriver : public DatabaseDriver {
public:
    // The module's file name without its suffix, and its entry point: a function without
    // arguments that returns the module's driver (const DatabaseDriver *, alive until exit).
    static QString moduleName() { return QStringLiteral("reportpad-pg"); }
    static constexpr const char *entryPoint = "reportpad_postgresql_driver";

    QString name() const override;
    QStringList keys() const override;
    QString problem(const QString &alias, const QString &key, const QString &value) const override;
    QString keyRefusal(const QString &key, const QString &alias) const override;
    QString describe(const AliasEntry &entry) const override;
    QString database(const AliasEntry &entry) const override;
    std::unique_ptr<TableDriver> openTable(const AliasEntry &entry, const QString &owner,
                                           Credentials &credentials) const override;
    std::optional<QString> init(const AliasEntry &entry, const TableDefinition &definition) const override;
    std::optional<QString> watch(const AliasEntry &entry, const QString &table, bool remove) const override;

private:
    // The module's driver; raises EDatabaseError naming alias `entry` and the module's file when
    // the module is missing or cannot be loaded.
    static const DatabaseDriver &server(const AliasEntry &entry);
};

} // namespace db::pg
