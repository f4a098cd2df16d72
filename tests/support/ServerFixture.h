#pragma once

#include "PostgresServer.h"

#include <gtest/gtest.h>

// The PostgreSQL server every test of the program shares: started before the first test and
// stopped after the last (ServerFixture.cpp), so the program pays for one cluster. Only a
// program that calls testServer() links the environment that starts it. Tests make
// their own tables and roles on it under names of their own.
testsupport::PostgresServer &testServer();
