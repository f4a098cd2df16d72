#include "SqliteTransaction.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

namespace db {

SqliteTransaction::SqliteTransaction(SqliteConnection &connection) : m_connection(connection)
{
    m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_done && sqlite3_get_autocommit(m_connection.handle()) == 0) {
        // Not exec(): a destructor must not throw, and a failed rollback leaves nothing to do.
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteTransaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace db
