#pragma once

#include "EDatabaseError.h"

namespace db {

// A failure on a PostgreSQL server, sorted by what a caller can do about it.
class PgError : public EDatabaseError {
public:
    enum class Kind {
        Unreachable,     // nothing answered at the alias's host and port
        Refused,         // the server answered and would not let the user in
        BadSettings,     // libpq could not make sense of the alias's settings
        LockTimeout,     // a lock another session holds was not released in time
        Cancelled,       // the statement ran past the server's statement_timeout, or was cancelled
        ConnectionLost,  // the session ended under us; a new connection may succeed
        ReadOnly,        // the alias wants a server that takes writes, and every one that answered is read-only
        Statement,       // the server refused the statement itself (syntax, constraint, ...)
    };

    PgError(QString message, Kind kind, QString sqlState = QString(), QString reason = QString())
        : EDatabaseError(std::move(message)), m_kind(kind), m_sqlState(std::move(sqlState)),
          m_reason(std::move(reason))
    {
    }

    Kind kind() const noexcept { return m_kind; }
    // The server's five-character SQLSTATE ("23505", "55P03"); empty when it sent none.
    const QString &sqlState() const noexcept { return m_sqlState; }

    // The server's own words for a refused statement, without the statement (which the message
    // names, for the log); empty when it sent none.
    const QString &reason() const noexcept { return m_reason; }

private:
    Kind m_kind;
    QString m_sqlState;
    QString m_reason;
};

} // namespace db
