#pragma once

#include "ExportedConfig.h"
#include "LayoutTable.h"
#include "Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// How the file was made, which decides the journal mode stored in it.
enum class Journal {
    // By the sqlite3 shell with its defaults, as users make a database: a rollback journal.
    Rollback,
    // By `reportpad-db init` (LayoutTable::createLayoutDatabase), which makes a WAL file.
    Wal,
};

// "Rollback" or "Wal", for the names of parameterised tests.
const char *journalName(Journal journal);

// A layout database of a test's own: in a new temporary folder, the layout table holding
// `rows`, and an alias configuration in which alias "报表" points at it. Everything is removed
// with the object. Raises (EDatabaseError) when the database cannot be made (the Rollback kind
// needs the sqlite3 program on the PATH).
class LayoutDatabase {
public:
    explicit LayoutDatabase(const std::vector<LayoutRow> &rows = {}, Journal journal = Journal::Rollback);
    explicit LayoutDatabase(Journal journal) : LayoutDatabase({}, journal) {}
    ~LayoutDatabase();
    LayoutDatabase(const LayoutDatabase &) = delete;
    LayoutDatabase &operator=(const LayoutDatabase &) = delete;

    // The temporary folder holding both files.
    QString folder() const;
    QString configPath() const;
    QString databasePath() const;

    // A session over this database's configuration; owned by the caller.
    std::unique_ptr<db::Session> session() const;
    // Sets REPORTPAD_DB_CONFIG to configPath() for code that reads the default configuration;
    // the previous value comes back when this object is destroyed.
    void exportConfigToEnvironment();

    // The database file's bytes, read without opening it as a database.
    QByteArray fileBytes() const;
    // The journal mode the file's header stores: "wal" or "rollback" (bytes 18 and 19, the
    // write and read versions, are 2 in WAL mode and 1 otherwise); read without opening it as a
    // database, so that the question leaves no file behind.
    QString storedJournalMode() const;
    // The names of the files in folder() besides the database and the configuration: a -wal,
    // -shm or -journal file left behind shows here.
    QStringList otherFiles() const;

    // Run SQL on a connection of their own (not any table's), to prepare or check what is in
    // the file. Values are bound in order to the '?' parameters. Raise EDatabaseError on failure.
    void exec(const QString &sql, const QVariantList &binds = {}) const;
    // Each row's columns: NULL → invalid QVariant, integer → qlonglong, text → QString.
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {}) const;

private:
    QTemporaryDir m_dir;
    ExportedConfig m_exportedConfig;
};

} // namespace testsupport
