// The entry point of the module reportpad-pg, which PgModuleDriver loads when an alias first
// names a server.

#include "PgDatabase.h"

extern "C" Q_DECL_EXPORT const db::DatabaseDriver *reportpad_postgresql_driver()
{
    static const db::pg::PgDatabase driver;
    return &driver;
}
