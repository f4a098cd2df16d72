#pragma once

#include "LayoutTable.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace db {
class Session;
}

namespace bench {

// The generated layout row number `index` (from 0): its element prints one of the table's
// fields (项目, com, ID, line, 是否打印, 内容 in turn) at a place between 8 and 607 pixels.
LayoutRow generatedRow(qint64 index);

// A layout database of a benchmark's own, in a new temporary folder (under $TMPDIR, so on the
// disk the program would use), with an alias configuration in which "报表" points at it. The
// folder goes with the object. Raises EDatabaseError when it cannot be made.
class BenchDatabase {
public:
    // How the file stores its journal: WAL as the program's tool makes it, or the rollback
    // journal a file made at the sqlite3 shell has.
    enum class Journal { Wal, Rollback };

    // `rowCount` generated rows, written in one transaction through one prepared INSERT, so a
    // million rows take a couple of seconds.
    explicit BenchDatabase(qint64 rowCount, Journal journal = Journal::Wal);
    // These rows, as the program's own tool writes them.
    explicit BenchDatabase(const std::vector<LayoutRow> &rows);
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    qint64 rowCount() const { return m_rowCount; }
    // The journal mode the file's header stores (bytes 18 and 19 are 2 in WAL mode, 1 with a
    // rollback journal), read from the file itself.
    Journal storedJournal() const;
    QString configPath() const;
    QString databasePath() const;
    // A session over configPath(); owned by the caller.
    std::unique_ptr<db::Session> session() const;

private:
    void makeFolder();
    void writeConfig() const;

    QTemporaryDir m_dir;
    qint64 m_rowCount = 0;
};

} // namespace bench
