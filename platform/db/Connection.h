#pragma once

#include <QString>

#include <memory>

struct sqlite3;

namespace db {

// One open SQLite database file. Owns the handle and closes it on destruction; statements made
// on it must be destroyed first. Every failure raises a SqliteError naming the file.
class Connection {
public:
    enum class Mode {
        // Read-write, or read-only when the file is write-protected; never creates the file.
        Existing,
        // Creates the file if missing (callers check beforehand that it is).
        Create,
        // Read-only, without locks or the -shm file, for a write-protected file in a
        // write-protected folder: SQLite cannot read such a file in WAL mode otherwise. Changes
        // others make while it is open may go unseen.
        Immutable,
    };

    Connection(const QString &path, Mode mode);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    const QString &path() const { return m_path; }

    // Runs SQL that takes no values and returns no rows (PRAGMA, BEGIN, CREATE ...).
    void exec(const QString &sql);
    // Runs a PRAGMA or query and returns the first column of its first row as text ("" if none).
    QString queryText(const QString &sql);

    // True when SQLite opened the file read-only (the file or its folder is write-protected).
    bool isReadOnly() const;
    qint64 lastInsertRowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // SQLite's message for the last failure on this connection, in the user's language where it
    // is one of SQLite's general words for a result code.
    QString lastErrorMessage() const;
    int lastErrorCode() const;

    // Raises a SqliteError with `what` and SQLite's message for result code `code`.
    [[noreturn]] void raise(int code, const QString &what) const;

private:
    sqlite3 *m_handle = nullptr;
    QString m_path;
};

} // namespace db
