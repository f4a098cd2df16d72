/*
 * Builds throwaway layout databases for the benchmarks and the alias configuration that leads a
 * session to them. Both constructors check the temporary folder, create the database file and
 * write the configuration last. Generated rows go in through a bare SQLite statement on a
 * connection closed before the constructor ends, while given rows go through LayoutTable.
 * generatedRow() computes the same values in memory that insertGenerated() binds, so the two must
 * change together.
 */
#include "BenchDatabase.h"

#include "AliasFile.h"
#include "SqliteConnection.h"
#include "EDatabaseError.h"
#include "Session.h"
#include "SqliteTransaction.h"

#include <QFile>

#include <sqlite3.h>

#include <array>

namespace bench {

namespace {

// The order counts: row index % 6 picks the field, so reordering changes which element prints
// what.
const std::array<QString, 6> &printedFields()
{
    static const std::array<QString, 6> fields{
        LayoutTable::itemField(), LayoutTable::comField(), LayoutTable::idField(),
        LayoutTable::lineField(), LayoutTable::printField(), LayoutTable::contentField()};
    return fields;
}

// 37 and 600 share no factor, so 600 consecutive rows get 600 different places from 8 to 607:
// index 0 gives 8, 1 gives 45, 17 gives 37.
int generatedCom(qint64 index)
{
    return 8 + int((index * 37) % 600);
}

QString generatedContent(qint64 index)
{
    return QStringLiteral("第%1行").arg(index + 1);
}

// The generated rows through SQLite's own API: binding UTF-8 straight from a buffer keeps a
// million rows at a couple of seconds.
void insertGenerated(db::SqliteConnection &connection, qint64 rowCount)
{
    sqlite3 *handle = connection.handle();
    // The setting belongs to this connection and is not stored in the file, so later sessions are
    // unaffected. It comes before the transaction because SQLite refuses to change it inside one.
    connection.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    db::SqliteTransaction transaction(connection);
    sqlite3_stmt *insert = nullptr;
    const char sql[] = "INSERT INTO \"item\" (\"项目\", \"com\", \"line\", \"内容\", \"是否打印\") VALUES (?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(handle, sql, -1, &insert, nullptr) != SQLITE_OK) {
        connection.raise(sqlite3_errcode(handle), QStringLiteral("preparing the benchmark rows' INSERT"));
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owned(insert, sqlite3_finalize);
    std::array<QByteArray, 6> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = printedFields()[i].toUtf8();
    }
    for (qint64 index = 0; index < rowCount; ++index) {
        const QByteArray &field = fields[std::size_t(index % qint64(fields.size()))];
        const QByteArray content = generatedContent(index).toUtf8();
        // The field's bytes live in `fields` for the whole loop, so SQLite may use them in place;
        // `content` dies with each pass and is therefore bound as TRANSIENT, which makes SQLite
        // copy it.
        sqlite3_bind_text(insert, 1, field.constData(), int(field.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, generatedCom(index));
        sqlite3_bind_int(insert, 3, int(index % 50));
        sqlite3_bind_text(insert, 4, content.constData(), int(content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, index % 7 != 0 ? 1 : 0);
        const int rc = sqlite3_step(insert);
        if (rc != SQLITE_DONE) {
            connection.raise(rc, QStringLiteral("writing benchmark row %1").arg(index + 1));
        }
        // A stepped statement must be reset before values can be bound to it again.
        sqlite3_reset(insert);
    }
    owned.reset();
    // The commit comes before the checkpoint, which SQLite refuses while the connection has a
    // write transaction open.
    transaction.commit();
    // Leave the file as the program finds a settled database: everything in the main file.
    connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace

LayoutRow generatedRow(qint64 index)
{
    return LayoutRow{printedFields()[std::size_t(index % 6)], generatedCom(index), int(index % 50),
                     generatedContent(index), index % 7 != 0};
}

BenchDatabase::BenchDatabase(qint64 rowCount, Journal journal) : m_rowCount(rowCount)
{
    makeFolder();
    LayoutTable::createLayoutDatabase(databasePath(), {});
    {
        db::SqliteConnection connection(databasePath(), db::SqliteConnection::Mode::Existing);
        insertGenerated(connection, rowCount);
        if (journal == Journal::Rollback) {
            // Leaving WAL mode needs the file to have no other connection and no open transaction,
            // hence after the insert.
            connection.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
    }
    writeConfig();
}

BenchDatabase::BenchDatabase(const std::vector<LayoutRow> &rows) : m_rowCount(qint64(rows.size()))
{
    makeFolder();
    LayoutTable::createLayoutDatabase(databasePath(), rows);
    writeConfig();
}

// A file shorter than 20 bytes counts as Rollback.
BenchDatabase::Journal BenchDatabase::storedJournal() const
{
    QFile file(databasePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot read %1: %2").arg(databasePath(), file.errorString()));
    }
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(18) == 2 ? Journal::Wal : Journal::Rollback;
}

void BenchDatabase::makeFolder()
{
    if (!m_dir.isValid()) {
        throw EDatabaseError(QStringLiteral("Cannot make a temporary folder for a benchmark database: %1")
                                 .arg(m_dir.errorString()));
    }
}

void BenchDatabase::writeConfig() const
{
    testsupport::writeAliasFile(configPath(), LayoutTable::alias(), LayoutTable::alias() + QStringLiteral(".sqlite"));
}

QString BenchDatabase::configPath() const
{
    return m_dir.filePath(QStringLiteral("databases.ini"));
}

QString BenchDatabase::databasePath() const
{
    return m_dir.filePath(LayoutTable::alias() + QStringLiteral(".sqlite"));
}

// The session must not outlive this object, whose folder is deleted with it.
std::unique_ptr<db::Session> BenchDatabase::session() const
{
    return std::make_unique<db::Session>(configPath());
}

} // namespace bench
