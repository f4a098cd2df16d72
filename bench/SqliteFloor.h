#pragma once

#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// The least any browse view must do: SQLite stepping prepared statements over the layout table
// and reading every column of each row (text as UTF-8 bytes, numbers as integers), on a
// read-only connection of its own. Raises EDatabaseError naming the file when it cannot open.
class SqliteFloor {
public:
    explicit SqliteFloor(const QString &databasePath);
    ~SqliteFloor();
    SqliteFloor(const SqliteFloor &) = delete;
    SqliteFloor &operator=(const SqliteFloor &) = delete;

    // Reads the first `count` rows in key order; returns how many there were.
    int readFirstRows(int count);
    // Reads the row with the highest key; false on an empty table.
    bool readLastRow();
    // A sum over everything read, so that the reads cannot be optimised away.
    qint64 checksum() const { return m_checksum; }

private:
    int readAll(sqlite3_stmt *statement);

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_first = nullptr;
    sqlite3_stmt *m_last = nullptr;
    QString m_path;
    qint64 m_checksum = 0;
};

} // namespace bench
