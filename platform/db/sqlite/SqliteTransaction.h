#pragma once

namespace db {

class Connection;

// A write transaction on a borrowed connection: BEGIN IMMEDIATE on construction (so that a
// competing writer is met at the start, within the busy timeout, not halfway), ROLLBACK on
// destruction unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace db
