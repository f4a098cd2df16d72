#pragma once

#include "EDatabaseError.h"

#include <sqlite3.h>

namespace db {

// A failure reported by SQLite, with its extended result code so that callers can tell a file
// that is not a database (SQLITE_NOTADB) or a busy database from other failures.
class SqliteError : public EDatabaseError {
public:
    SqliteError(QString message, int code) : EDatabaseError(std::move(message)), m_code(code) {}
    // The extended result code (SQLITE_NOTADB, SQLITE_BUSY, SQLITE_CONSTRAINT_NOTNULL, ...).
    int code() const noexcept { return m_code; }
    // The primary result code: the low byte of the extended one.
    int primaryCode() const noexcept { return m_code & 0xff; }
    // Still locked by another connection when the busy timeout ran out (SQLITE_BUSY).
    bool isBusy() const noexcept { return primaryCode() == SQLITE_BUSY; }

private:
    int m_code;
};

} // namespace db
