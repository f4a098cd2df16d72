#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

struct sqlite3;

namespace db {

// One open SQLite database file. Owns the handle and closes it on destruction; statements made
// on it must be destroyed first. Every failure raises a SqliteError naming the file.
class SqliteConnection {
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

    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    const QString &path() const { return m_path; }

    // Runs SQL that takes no values and returns no rows (PRAGMA, BEGIN, CREATE ...).
    void exec(const QString &sql);
    // Runs a PRAGMA or query and returns the first column of its first row as text ("" if none).
    QString queryText(const QString &sql);

    // True when SQLite opened the file read-only (the file or its folder is write-protected).
    bool isReadOnly() const;
    // True while a transaction begun with BEGIN is open (SQLite ends one itself when a
    // statement in it is stopped or fails badly).
    bool inTransaction() const;
    qint64 lastInsertRowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // SQLite's message for the last failure on this connection, in the user's language where it
    // is one of SQLite's general words for a result code.
    QString lastErrorMessage() const;
    int lastErrorCode() const;

    // Raises a SqliteError with `what` and SQLite's message for result code `code`.
    [[noreturn]] void raise(int code, const QString &what) const;

    // How long one piece of work (a Work's lifetime) may run before SQLite stops it with
    // SQLITE_INTERRUPT; zero or less: no limit. No limit until set.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

    // One piece of work the user started (a read, a post, an open): the time limit counts from
    // the outermost Work made on the connection, so that a trigger looping for ever or a
    // generated column doing endless work cannot hold the window. A statement the limit stopped
    // fails with SQLITE_INTERRUPT and SQLite rolls its transaction back.
    class Work {
    public:
        explicit Work(SqliteConnection &connection);
        ~Work();
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;

    private:
        SqliteConnection &m_connection;
        bool m_outermost;
    };

private:
    static int progress(void *connection);

    sqlite3 *m_handle = nullptr;
    QString m_path;
    std::chrono::milliseconds m_timeLimit{0};
    // Set while a Work runs under a limit; cleared once the limit has stopped a statement, so
    // that the rollback after it is not stopped too.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_working = false;
};

} // namespace db
