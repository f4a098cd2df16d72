#pragma once

namespace db {

class PgConnection;

// A transaction on a borrowed PostgreSQL session: BEGIN on construction, ROLLBACK on destruction
// unless commit() succeeded. A post counts once commit() has returned: the server has then
// made it durable.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection &connection);
    ~PgTransaction();
    PgTransaction(const PgTransaction &) = delete;
    PgTransaction &operator=(const PgTransaction &) = delete;

    void commit();

private:
    PgConnection &m_connection;
    bool m_done = false;
};

} // namespace db
