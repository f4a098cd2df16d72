#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Runs `sql` through the real sqlite3 shell on `database` (made when missing), as a user makes
// a database: SQLite's defaults, nothing of this program's. Returns what the shell printed
// (rows as "a|b|c" lines). Raises EDatabaseError with the shell's own message when it fails or
// is not installed.
QString runSqliteShell(const QString &database, const QString &sql);

// What the shell's .dump says the file holds: its schema and rows as SQL text.
QByteArray dumpWithSqliteShell(const QString &database);

// A file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

} // namespace testsupport
