#pragma once

#include "EDatabaseError.h"

#include <sqlite3.h>

namespace db {

// A failure reported by SQLite, with its extended result code so that callers can tell a file
// that is not a database (SQLITE_NOTADB) or a busy database from other failures.
//
// The message names the statement and the file: it is for the log. What the user reads is made
// from code() and detail() by the driver (SqliteProblem.h), in words about the table.
class SqliteError : public EDatabaseError {
public:
    SqliteError(QString message, int code, QString detail = QString())
        : EDatabaseError(std::move(message)), m_code(code), m_detail(std::move(detail))
    {
    }
    // The extended result code (SQLITE_NOTADB, SQLITE_BUSY, SQLITE_CONSTRAINT_NOTNULL, ...).
    int code() const noexcept { return m_code; }
    // The primary result code: the low byte of the extended one.
    int primaryCode() const noexcept { return m_code & 0xff; }
    // Still locked by another connection when the busy timeout ran out (SQLITE_BUSY).
    bool isBusy() const noexcept { return primaryCode() == SQLITE_BUSY; }
    // Stopped by the connection's time limit (SqliteConnection::Work), or interrupted otherwise.
    bool isInterrupted() const noexcept { return primaryCode() == SQLITE_INTERRUPT; }
    // SQLite's own words for the failure, without the statement ("CHECK constraint failed: x",
    // a trigger's RAISE text); empty when there were none.
    const QString &detail() const noexcept { return m_detail; }

private:
    int m_code;
    QString m_detail;
};

} // namespace db
