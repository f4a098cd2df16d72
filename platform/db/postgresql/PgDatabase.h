#pragma once

#include "DatabaseDriver.h"

namespace db::pg {

// Aliases that name a database on a PostgreSQL server: driver=postgresql and libpq's settings
// (ServerSettings).
class PgDatabase : public DatabaseDriver {
public:
    QString name() const override;
    QStringList keys() const override;
    QString problem(const QString &alias, const QString &key, const QString &value) const override;
    QString keyRefusal(const QString &key, const QString &alias) const override;
    QString describe(const AliasEntry &entry) const override;
    QString database(const AliasEntry &entry) const override;
    std::unique_ptr<TableDriver> openTable(const AliasEntry &entry, const QString &owner) const override;
};

} // namespace db::pg
