#pragma once

#include <gtest/gtest.h>

#include <string>

// Where a test's layout table lives: a SQLite file made by the sqlite3 shell, or a database of
// its own on the test program's PostgreSQL server. Tests of behaviour both have in common run
// over each (a parameter named by driverName()).
enum class Driver { Sqlite, Postgres };

inline std::string driverName(Driver driver)
{
    return driver == Driver::Sqlite ? "Sqlite" : "Postgres";
}

inline const auto allDrivers = ::testing::Values(Driver::Sqlite, Driver::Postgres);
