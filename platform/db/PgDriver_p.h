#pragma once

// Internal to platform_db, not for programs: the driver for a table in a PostgreSQL database
// (PgDriver.cpp).

#include "TableDriver_p.h"

namespace db {
struct AliasEntry;
}

namespace db::pg {

// How long one statement may run before the server cancels it, so that a window never waits
// on the server for ever (a lock another workstation holds gives up sooner, after
// PgConnection::defaultLockTimeoutMs).
constexpr int statementTimeoutMs = 30000;

// The table in the database `entry` names on a PostgreSQL server. Connects at once; refuses,
// naming the alias, host and port (and the user, when the server would not let them in), a
// server that cannot be used.
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner);

} // namespace db::pg
