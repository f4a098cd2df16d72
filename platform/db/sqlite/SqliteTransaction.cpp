#include "SqliteTransaction.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

namespace db {

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done && sqlite3_get_autocommit(m_connection.handle()) == 0) {
        // Not exec(): a destructor must not throw, and a failed rollback leaves nothing to do.
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace db
