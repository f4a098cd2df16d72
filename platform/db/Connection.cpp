/*
 * Wraps one SQLite handle, opened in the constructor and closed in the destructor. Queries run
 * through Statement objects built on the connection, and failures leave as SqliteError carrying
 * SQLite's result code and the file's path.
 */
#include "Connection.h"

#include "SqliteError.h"
#include "Statement.h"

#include <QUrl>

#include <sqlite3.h>

namespace db {

Connection::Connection(const QString &path, Mode mode) : m_path(path)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE;
    QByteArray utf8 = path.toUtf8();
    if (mode == Mode::Create) {
        flags |= SQLITE_OPEN_CREATE;
    } else if (mode == Mode::Immutable) {
        // Replaces the flags instead of adding to them, since read-only and read-write exclude
        // each other.
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE;
        utf8 = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(utf8.constData(), &m_handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws, so it is closed here, after its message was copied.
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw SqliteError(QStringLiteral("Cannot open the database file %1: %2").arg(path, message), rc);
    }
    sqlite3_extended_result_codes(m_handle, 1);
}

Connection::~Connection()
{
    // close_v2 so that a statement someone forgot cannot keep the handle from closing later.
    sqlite3_close_v2(m_handle);
}

void Connection::exec(const QString &sql)
{
    Statement statement(*this, sql);
    while (statement.step()) {
    }
}

QString Connection::queryText(const QString &sql)
{
    Statement statement(*this, sql);
    if (!statement.step()) {
        return QString();
    }
    return statement.columnText(0);
}

bool Connection::isReadOnly() const
{
    return sqlite3_db_readonly(m_handle, "main") == 1;
}

qint64 Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int Connection::changes() const
{
    return sqlite3_changes(m_handle);
}

QString Connection::lastErrorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_handle));
}

int Connection::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_handle);
}

void Connection::raise(int code, const QString &what) const
{
    QString detail = lastErrorMessage();
    // The handle describes its latest failed call, which may not be the one that gave this code;
    // on a mismatch the generic text for the code is used.
    if (detail.isEmpty() || sqlite3_extended_errcode(m_handle) != code) {
        detail = QString::fromUtf8(sqlite3_errstr(code));
    }
    throw SqliteError(QStringLiteral("%1 in the database file %2: %3").arg(what, m_path, detail), code);
}

} // namespace db
