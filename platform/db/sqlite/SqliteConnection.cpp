/*
 * Opens one database file through SQLite's C interface and turns its failures into exceptions that
 * name the file. A progress handler installed at opening runs while statements execute and
 * compares the clock with a deadline, which the outermost Work sets and clears, so one limit
 * covers a whole group of statements. The short query helpers prepare a statement, run it and
 * destroy it within the call. Messages go through one translation lookup before they reach the
 * user.
 */
#include "SqliteConnection.h"

#include "SqliteError.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QUrl>

#include <sqlite3.h>

namespace db {

namespace {

// SQLite's words for its result codes (sqlite3_errstr), listed for lupdate so that the detail
// of an engine error reads in the user's language too. A message with particulars (a table or
// column SQLite names) matches none of them and stays as SQLite wrote it.
[[maybe_unused]] const char *const sqliteTexts[] = {
    QT_TRANSLATE_NOOP("SQLite", "SQL logic error"),
    QT_TRANSLATE_NOOP("SQLite", "access permission denied"),
    QT_TRANSLATE_NOOP("SQLite", "query aborted"),
    QT_TRANSLATE_NOOP("SQLite", "database is locked"),
    QT_TRANSLATE_NOOP("SQLite", "database table is locked"),
    QT_TRANSLATE_NOOP("SQLite", "out of memory"),
    QT_TRANSLATE_NOOP("SQLite", "attempt to write a readonly database"),
    QT_TRANSLATE_NOOP("SQLite", "interrupted"),
    QT_TRANSLATE_NOOP("SQLite", "disk I/O error"),
    QT_TRANSLATE_NOOP("SQLite", "database disk image is malformed"),
    QT_TRANSLATE_NOOP("SQLite", "unknown operation"),
    QT_TRANSLATE_NOOP("SQLite", "database or disk is full"),
    QT_TRANSLATE_NOOP("SQLite", "unable to open database file"),
    QT_TRANSLATE_NOOP("SQLite", "locking protocol"),
    QT_TRANSLATE_NOOP("SQLite", "database schema has changed"),
    QT_TRANSLATE_NOOP("SQLite", "string or blob too big"),
    QT_TRANSLATE_NOOP("SQLite", "constraint failed"),
    QT_TRANSLATE_NOOP("SQLite", "datatype mismatch"),
    QT_TRANSLATE_NOOP("SQLite", "bad parameter or other API misuse"),
    QT_TRANSLATE_NOOP("SQLite", "large file support is disabled"),
    QT_TRANSLATE_NOOP("SQLite", "authorization denied"),
    QT_TRANSLATE_NOOP("SQLite", "column index out of range"),
    QT_TRANSLATE_NOOP("SQLite", "file is not a database"),
    QT_TRANSLATE_NOOP("SQLite", "unknown error"),
};

QString sqliteText(const char *text)
{
    return QCoreApplication::translate("SQLite", text);
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path, Mode mode) : m_path(path)
{
    // Without the create flag a missing file fails to open instead of becoming a new, empty
    // database.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE;
    QByteArray utf8 = path.toUtf8();
    if (mode == Mode::Create) {
        flags |= SQLITE_OPEN_CREATE;
    } else if (mode == Mode::Immutable) {
        // Replaces the flags rather than adding to them: the read-write bit has to go, and SQLite
        // reads the immutable parameter only from a name it may treat as a URI.
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE;
        utf8 = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(utf8.constData(), &m_handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the detailed message; it is
        // null when SQLite had no memory for one. It must be closed here, after the message is
        // copied, because the destructor does not run when a constructor throws.
        const QString message = sqliteText(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw SqliteError(
            QCoreApplication::translate("Connection", "Cannot open the database file %1: %2").arg(path, message), rc);
    }
    sqlite3_extended_result_codes(m_handle, 1);
    // Every thousand virtual-machine steps is often enough to stop within milliseconds of the
    // limit, and rare enough to cost nothing measurable.
    sqlite3_progress_handler(m_handle, 1000, &SqliteConnection::progress, this);
}

int SqliteConnection::progress(void *data)
{
    auto *connection = static_cast<SqliteConnection *>(data);
    if (!connection->m_deadline || std::chrono::steady_clock::now() < *connection->m_deadline) {
        return 0;
    }
    // Returning 1 makes SQLite stop the statement. Later statements then run without a limit until
    // an outermost Work sets a new deadline.
    connection->m_deadline.reset();
    return 1;
}

// A nested Work leaves the deadline alone: with a limit of 5000 ms, one begun 3000 ms into the
// outer Work has 2000 ms left. The limit is read once, here, so changing it during a Work counts
// from the next outermost one.
SqliteConnection::Work::Work(SqliteConnection &connection) : m_connection(connection), m_outermost(!connection.m_working)
{
    if (m_outermost) {
        m_connection.m_working = true;
        if (m_connection.m_timeLimit.count() > 0) {
            m_connection.m_deadline = std::chrono::steady_clock::now() + m_connection.m_timeLimit;
        }
    }
}

SqliteConnection::Work::~Work()
{
    if (m_outermost) {
        m_connection.m_working = false;
        m_connection.m_deadline.reset();
    }
}

SqliteConnection::~SqliteConnection()
{
    // close_v2 so that a statement someone forgot cannot keep the handle from closing later.
    sqlite3_close_v2(m_handle);
}

void SqliteConnection::exec(const QString &sql)
{
    SqliteStatement statement(*this, sql);
    while (statement.step()) {
    }
}

QString SqliteConnection::queryText(const QString &sql)
{
    SqliteStatement statement(*this, sql);
    if (!statement.step()) {
        return QString();
    }
    return statement.columnText(0);
}

bool SqliteConnection::isReadOnly() const
{
    return sqlite3_db_readonly(m_handle, "main") == 1;
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_handle) == 0;
}

qint64 SqliteConnection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int SqliteConnection::changes() const
{
    // Rows changed by triggers or foreign key actions are not counted, and a statement that is no
    // INSERT, UPDATE or DELETE leaves the earlier count standing.
    return sqlite3_changes(m_handle);
}

QString SqliteConnection::lastErrorMessage() const
{
    return sqliteText(sqlite3_errmsg(m_handle));
}

int SqliteConnection::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_handle);
}

void SqliteConnection::raise(int code, const QString &what) const
{
    QString detail = lastErrorMessage();
    QString own = QString::fromUtf8(sqlite3_errmsg(m_handle));
    // The handle's message belongs to its latest failure, so it is used only if the codes agree.
    // Raising 19 while the handle holds 2067 gives the general "constraint failed", and the
    // untranslated text is passed on empty.
    if (detail.isEmpty() || sqlite3_extended_errcode(m_handle) != code) {
        detail = sqliteText(sqlite3_errstr(code));
        own.clear();
    }
    throw SqliteError(
        QCoreApplication::translate("Connection", "%1 in the database file %2: %3").arg(what, m_path, detail), code,
        own);
}

} // namespace db
