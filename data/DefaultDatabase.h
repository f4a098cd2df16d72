#pragma once

#include <QString>

// The database a new user gets: alias "报表" for
// ${XDG_DATA_HOME:-$HOME/.local/share}/reportpad/报表.sqlite, holding the layout table with its
// sample rows. The engine's tool (`reportpad-db init`) and the program's first start both come
// here, so they can never disagree about where it lives or what it holds.
namespace DefaultDatabase {

// Where the database is made.
QString path();

// Defines the alias for path() in the engine's configuration unless the alias is defined
// already; makes the database first unless the file exists (an existing file is never
// overwritten, only registered). When the alias names a database its driver makes tables in (a
// PostgreSQL server), makes the layout table with its sample rows there unless the table exists
// (which is never touched).
// Returns one sentence saying what was done. Raises EConfigError or EDatabaseError naming the
// file or the alias on failure.
QString init();

// The first start on an account: when the engine reads its configuration from the usual place
// ($REPORTPAD_DB_CONFIG not set) and there is no configuration file there yet, does init() and
// returns true. Otherwise changes nothing and returns false, so a configuration the user has
// (with or without the alias) and one named on purpose are left to the engine.
bool initOnFirstStart();

} // namespace DefaultDatabase
