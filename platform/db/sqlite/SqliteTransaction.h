#pragma once

namespace db {

class SqliteConnection;

// A write transaction on a borrowed connection: BEGIN IMMEDIATE on construction (so that a
// competing writer is met at the start, within the busy timeout, not halfway), ROLLBACK on
// destruction unless commit() succeeded.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteConnection &m_connection;
    bool m_done = false;
};

} // namespace db
