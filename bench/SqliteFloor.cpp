/*
 * Opens a database read-only through SQLite's C interface, prepares two queries over the table
 * "item" in the constructor and reuses them on every call. Both public reads go through readAll(),
 * which steps a statement to its end, folds each column into the shared m_checksum and resets the
 * statement for its next run. The sum is never cleared, so it grows over the object's life.
 */
#include "SqliteFloor.h"

#include "EDatabaseError.h"

#include <QFile>

#include <sqlite3.h>

namespace bench {

namespace {
const char selected[] = "SELECT rowid, \"项目\", \"com\", \"line\", \"内容\", \"是否打印\" FROM \"item\" ";
}

SqliteFloor::SqliteFloor(const QString &databasePath) : m_path(databasePath)
{
    const QByteArray file = QFile::encodeName(databasePath);
    int rc = sqlite3_open_v2(file.constData(), &m_handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(m_handle, (QByteArray(selected) + "ORDER BY rowid LIMIT ?").constData(), -1,
                                &m_first, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(m_handle, (QByteArray(selected) + "ORDER BY rowid DESC LIMIT 1").constData(), -1,
                                &m_last, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(rc));
        // The destructor does not run when a constructor throws, so everything is released here.
        // Finalize and close accept null, whichever step failed.
        sqlite3_finalize(m_first);
        sqlite3_finalize(m_last);
        sqlite3_close(m_handle);
        throw EDatabaseError(QStringLiteral("The floor's reader cannot open %1: %2").arg(databasePath, message));
    }
}

SqliteFloor::~SqliteFloor()
{
    sqlite3_finalize(m_first);
    sqlite3_finalize(m_last);
    sqlite3_close(m_handle);
}

int SqliteFloor::readAll(sqlite3_stmt *statement)
{
    int rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        m_checksum += sqlite3_column_int64(statement, 0);
        // Text adds its byte length plus its first byte: "AB" adds 2 + 65, NULL adds 0.
        for (const int text : {1, 4}) {
            const unsigned char *bytes = sqlite3_column_text(statement, text);
            m_checksum += sqlite3_column_bytes(statement, text) + (bytes ? bytes[0] : 0);
        }
        for (const int number : {2, 3, 5}) {
            m_checksum += sqlite3_column_int64(statement, number);
        }
    }
    // Resetting before the check leaves the statement ready for another run even when this one
    // throws.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        throw EDatabaseError(QStringLiteral("The floor's reader failed on %1: %2")
                                 .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_handle))));
    }
    return rows;
}

int SqliteFloor::readFirstRows(int count)
{
    sqlite3_bind_int(m_first, 1, count);
    return readAll(m_first);
}

bool SqliteFloor::readLastRow()
{
    return readAll(m_last) == 1;
}

} // namespace bench
