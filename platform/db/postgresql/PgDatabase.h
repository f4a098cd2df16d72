#pragma once

#include "PgModuleDriver.h"

namespace db {
class PgConnection;
}

namespace db::pg {

// Aliases that name a database on a PostgreSQL server: driver=postgresql and libpq's settings
// (ServerSettings). The settings are PgModuleDriver's; this, over libpq, is what the module
// reportpad-pg gives it for reaching a server.
class PgDatabase : public PgModuleDriver {
public:
    std::unique_ptr<TableDriver> openTable(const AliasEntry &entry, const QString &owner,
                                           Credentials &credentials) const override;
    // Makes the table in the alias's schema unless a table of that name (in any case, as tables
    // open) is there.
    std::optional<QString> init(const AliasEntry &entry, const TableDefinition &definition) const override;
    std::optional<QString> watch(const AliasEntry &entry, const QString &table, bool remove) const override;

    // The name of the trigger that tells the table's channel of every change, and of its
    // function, in the table's schema.
    static QString watchTrigger() { return QStringLiteral("reportpad_notify"); }
    // Installs the trigger on table `table` (as stored) of schema `schema`, replacing one of
    // that name, in the caller's transaction. Raises PgError.
    static void installWatch(PgConnection &connection, const QString &schema, const QString &table);
    // The sentence for a role that may not add the trigger: names the right and what follows.
    static QString watchRefused(const AliasEntry &entry, const QString &user, const QString &schema,
                                const QString &table);

    // The CREATE TABLE statement for `definition`, every name quoted, so the server keeps "ID"
    // as it is spelt rather than folding it to lower case.
    static QString createStatement(const TableDefinition &definition);
    // Makes the table with its rows in schema `schema` of the database `connection` (borrowed)
    // is on, in one transaction: all of it or nothing. False, with nothing changed, when a
    // table of that name is there already. Raises PgError.
    static bool createTable(PgConnection &connection, const TableDefinition &definition, const QString &schema);
};

} // namespace db::pg
