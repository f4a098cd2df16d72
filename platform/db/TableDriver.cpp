/*
 * Chooses the driver for an alias by its driver value: a PostgreSQL alias is refused with an
 * exception that names the owner, alias and server.
 */
#include "TableDriver_p.h"

#include "AliasConfig.h"
#include "SqliteTable_p.h"

#include <QCoreApplication>

namespace db {

std::unique_ptr<TableDriver> makeTableDriver(const AliasEntry &entry, const QString &owner)
{
    if (entry.driver == AliasEntry::postgresqlDriver) {
        throw EDatabaseError(
            QCoreApplication::translate("TTable",
                                        "%1: alias '%2' names a PostgreSQL server (%3); this build cannot open tables "
                                        "there yet")
                .arg(owner, entry.name, entry.server.describe()));
    }
    // Reached by every other driver value, an unrecognised one included, so a new kind of database
    // needs its branch above this line.
    return sqlite::makeDriver(entry, owner);
}

} // namespace db
