// Rows a program was told are posted survive the program's sudden death whole, and the engine
// opens its files in the modes that promise it.
#include "PostedRow.h"
#include "WriterProcess.h"

#include "LayoutDatabase.h"
#include "LayoutTable.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "TTable.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using reliability::PostedRow;
using testsupport::Journal;
using testsupport::LayoutDatabase;

namespace {

// A fixed seed, so that a failing run can be repeated; REPORTPAD_RELIABILITY_SEED picks another.
quint32 seed()
{
    bool ok = false;
    const quint32 chosen = qEnvironmentVariable("REPORTPAD_RELIABILITY_SEED").toUInt(&ok);
    return ok ? chosen : 20241215u;
}

struct Acknowledged {
    QString tag;
    int sequence = 0;
};

// Every row in the database must be one the writer made, with every value as written; each
// acknowledged row must be there; and a writer's rows must be its first posts without gaps,
// at most one past the last acknowledged (a commit that landed just before the kill).
template <class Database>
void checkRows(const Database &database, const std::map<qint64, Acknowledged> &acknowledged,
               const std::map<QString, int> &lastAcknowledged, int iteration)
{
    SCOPED_TRACE(QStringLiteral("after kill %1").arg(iteration).toStdString());
    const QList<QVariantList> rows = database.query(
        QStringLiteral("SELECT \"ID\", \"项目\", com, line, \"内容\", \"是否打印\" FROM item ORDER BY \"ID\""));
    std::map<qint64, Acknowledged> found;
    std::map<QString, QList<int>> sequencesByTag;
    for (const QVariantList &row : rows) {
        const qint64 id = row.at(0).toLongLong();
        const auto parsed = PostedRow::parseItem(row.at(1).toString());
        ASSERT_TRUE(parsed) << "row " << id << " has 项目 '" << row.at(1).toString().toStdString()
                            << "', not one the writer makes";
        const PostedRow expected = PostedRow::make(parsed->first, parsed->second);
        for (int column = 1; column < row.size(); ++column) {
            EXPECT_TRUE(row.at(column).isValid()) << "row " << id << " lacks column " << column;
        }
        EXPECT_EQ(row.at(2).toInt(), expected.com) << "row " << id;
        EXPECT_EQ(row.at(3).toInt(), expected.line) << "row " << id;
        EXPECT_EQ(row.at(4).toString(), expected.content) << "row " << id;
        EXPECT_EQ(row.at(5).toInt(), expected.print ? 1 : 0) << "row " << id;
        found[id] = {parsed->first, parsed->second};
        sequencesByTag[parsed->first].append(parsed->second);
    }
    for (const auto &[id, ack] : acknowledged) {
        const auto row = found.find(id);
        ASSERT_NE(row, found.end()) << "acknowledged row " << id << " (" << ack.tag.toStdString() << "#"
                                    << ack.sequence << ") is missing";
        EXPECT_EQ(row->second.tag, ack.tag) << "row " << id;
        EXPECT_EQ(row->second.sequence, ack.sequence) << "row " << id;
    }
    for (const auto &[tag, sequences] : sequencesByTag) {
        for (int i = 0; i < sequences.size(); ++i) {
            ASSERT_EQ(sequences.at(i), i) << tag.toStdString() << ": rows are not the writer's first posts in order";
        }
        const auto last = lastAcknowledged.find(tag);
        const int lastAck = last == lastAcknowledged.end() ? -1 : last->second;
        EXPECT_LE(sequences.size() - 1, lastAck + 1)
            << tag.toStdString() << ": more than one unacknowledged post landed";
    }
}

void checkDatabase(const LayoutDatabase &database, const std::map<qint64, Acknowledged> &acknowledged,
                   const std::map<QString, int> &lastAcknowledged, int iteration)
{
    checkRows(database, acknowledged, lastAcknowledged, iteration);
    EXPECT_EQ(database.query(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(),
              QStringLiteral("ok"));
}

} // namespace

// The promise holds in the file's own journal mode: a killed writer leaves a hot -journal (a
// rollback journal) or a -wal with uncommitted frames, and the next open must recover either.
class Durability : public testing::TestWithParam<Journal> {
protected:
    // The longest a kill waits once the writer is posting. A rollback-journal commit makes,
    // syncs and removes a journal and syncs the file, several times as long as a WAL commit, so
    // it gets the longer window and about as many posts land (and get cut short) per kill.
    static int postingWindowMs(Journal journal) { return journal == Journal::Wal ? 40 : 200; }
};

TEST_P(Durability, AcknowledgedRowsSurviveSigkillWhole)
{
    const quint32 chosenSeed = seed();
    std::cout << "seed " << chosenSeed << " (set REPORTPAD_RELIABILITY_SEED to repeat another)" << std::endl;
    RecordProperty("seed", int(chosenSeed));
    QRandomGenerator random(chosenSeed);

    LayoutDatabase database(GetParam());
    const QString mode = database.storedJournalMode();
    std::map<qint64, Acknowledged> acknowledged;
    std::map<QString, int> lastAcknowledged;
    int killedBeforeReady = 0;
    int killedWhilePosting = 0;
    const int iterations = 60;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const QString tag = QStringLiteral("kill%1").arg(iteration);
        WriterProcess writer({database.configPath(), QStringLiteral("append"), tag});
        ASSERT_TRUE(writer.start()) << writer.error().toStdString();
        // Mostly kill while rows are being posted; now and then while the table opens, which
        // is when a file left by the previous kill gets recovered.
        if (random.bounded(5) == 0) {
            writer.readFor(int(random.bounded(1, 30)));
        } else {
            ASSERT_TRUE(writer.waitForLine(QStringLiteral("ready"), 20000)) << writer.describe().toStdString();
            writer.readFor(int(random.bounded(2, postingWindowMs(GetParam()))));
        }
        writer.kill();
        ASSERT_TRUE(writer.standardError().isEmpty()) << writer.describe().toStdString();
        if (writer.lines().contains(QStringLiteral("ready"))) {
            ++killedWhilePosting;
        } else {
            ++killedBeforeReady;
        }
        for (const QString &line : writer.linesStartingWith(QStringLiteral("posted "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 3) << line.toStdString();
            const qint64 id = parts.at(2).toLongLong();
            ASSERT_GT(id, 0) << line.toStdString();
            acknowledged[id] = {tag, parts.at(1).toInt()};
            lastAcknowledged[tag] = parts.at(1).toInt();
        }
        checkDatabase(database, acknowledged, lastAcknowledged, iteration);
        if (HasFatalFailure()) {
            return;
        }
    }
    std::cout << iterations << " kills: " << killedWhilePosting << " after the table opened, " << killedBeforeReady
              << " before; " << acknowledged.size() << " acknowledged rows" << std::endl;
    // Without acknowledged rows the checks above would have had nothing to hold to.
    EXPECT_GT(acknowledged.size(), size_t(iterations));

    // A kill may leave a journal that holds nothing to recover (the writer died before writing
    // into it), which SQLite ignores and the next commit removes. One post by a writer that ends
    // normally leaves no -journal, -wal or -shm file, and the file keeps its journal mode.
    WriterProcess last({database.configPath(), QStringLiteral("append"), QStringLiteral("last"), QStringLiteral("1")});
    ASSERT_TRUE(last.start()) << last.error().toStdString();
    ASSERT_TRUE(last.waitForExit(20000)) << last.describe().toStdString();
    EXPECT_EQ(last.exitCode(), 0) << last.describe().toStdString();
    EXPECT_EQ(last.linesStartingWith(QStringLiteral("posted ")).size(), 1) << last.describe().toStdString();
    EXPECT_EQ(database.storedJournalMode().toStdString(), mode.toStdString());
    EXPECT_EQ(database.otherFiles().join(u' ').toStdString(), "");
}

// The same promise on a server: a writer killed while it posts loses no row it was told was
// posted, and neither does a server restarted between two writers.
TEST(ServerDurability, AcknowledgedRowsSurviveSigkillAndServerRestartsWhole)
{
    QRandomGenerator random(seed());
    testsupport::ServerLayoutDatabase database(testServer());
    std::map<qint64, Acknowledged> acknowledged;
    std::map<QString, int> lastAcknowledged;
    const int iterations = 30;
    int restarts = 0;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const QString tag = QStringLiteral("kill%1").arg(iteration);
        WriterProcess writer({database.configPath(), QStringLiteral("append"), tag});
        ASSERT_TRUE(writer.start()) << writer.error().toStdString();
        ASSERT_TRUE(writer.waitForLine(QStringLiteral("ready"), 20000)) << writer.describe().toStdString();
        writer.readFor(int(random.bounded(2, 60)));
        writer.kill();
        ASSERT_TRUE(writer.standardError().isEmpty()) << writer.describe().toStdString();
        for (const QString &line : writer.linesStartingWith(QStringLiteral("posted "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 3) << line.toStdString();
            acknowledged[parts.at(2).toLongLong()] = {tag, parts.at(1).toInt()};
            lastAcknowledged[tag] = parts.at(1).toInt();
        }
        if (iteration % 10 == 9) {
            testServer().stop();
            testServer().start();
            ++restarts;
        }
        checkRows(database, acknowledged, lastAcknowledged, iteration);
        if (HasFatalFailure()) {
            return;
        }
    }
    std::cout << iterations << " kills, " << restarts << " server restarts; " << acknowledged.size()
              << " acknowledged rows" << std::endl;
    EXPECT_GT(acknowledged.size(), size_t(iterations));
}

namespace {

// The handles SQLite opens in this process while a capture is on, so that the test can ask an
// engine's own connection for its settings. SQLite's hook for new connections takes no user
// data, hence the one file-local list.
std::vector<sqlite3 *> *capturedHandles = nullptr;

int captureHandle(sqlite3 *handle, const char **, const sqlite3_api_routines *)
{
    if (capturedHandles) {
        capturedHandles->push_back(handle);
    }
    return SQLITE_OK;
}

class HandleCapture {
public:
    HandleCapture()
    {
        capturedHandles = &m_handles;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&captureHandle));
    }
    ~HandleCapture()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&captureHandle));
        capturedHandles = nullptr;
    }
    HandleCapture(const HandleCapture &) = delete;
    HandleCapture &operator=(const HandleCapture &) = delete;
    const std::vector<sqlite3 *> &handles() const { return m_handles; }

private:
    std::vector<sqlite3 *> m_handles;
};

QString pragma(sqlite3 *handle, const char *name)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("PRAGMA ") + name;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    }
    QString value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return value;
}

} // namespace

struct ConnectionCase {
    Journal journal;
    const char *journalMode;  // what the engine's connection must report: the file's own mode
};

class EngineConnection : public testing::TestWithParam<ConnectionCase> {};

// synchronous=FULL makes a commit durable when it returns; the busy timeout makes a second
// writer wait instead of failing. Both are the connection's. The journal mode is the file's,
// and the engine works in whichever it finds.
TEST_P(EngineConnection, KeepsTheFilesJournalModeWithFullSyncAndABusyTimeout)
{
    LayoutDatabase database(LayoutTable::sampleRows(), GetParam().journal);
    const QString stored = database.storedJournalMode();

    const auto session = database.session();
    TTable table;
    table.setSession(session.get());
    table.setDatabaseName(LayoutTable::alias());
    table.setTableName(LayoutTable::tableName());
    std::vector<sqlite3 *> handles;
    {
        HandleCapture capture;
        table.open();
        handles = capture.handles();
    }
    ASSERT_EQ(handles.size(), size_t(1)) << "the table should open exactly one connection";
    sqlite3 *connection = handles.front();
    EXPECT_EQ(pragma(connection, "journal_mode"), QString::fromLatin1(GetParam().journalMode));
    EXPECT_EQ(pragma(connection, "synchronous"), QStringLiteral("2")) << "2 is FULL";
    EXPECT_GE(pragma(connection, "busy_timeout").toInt(), 1000) << "milliseconds";
    // Every other program that opens the file finds the mode it had.
    EXPECT_EQ(database.storedJournalMode().toStdString(), stored.toStdString());
    EXPECT_EQ(database.query(QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString(),
              QString::fromLatin1(GetParam().journalMode));
}

INSTANTIATE_TEST_SUITE_P(Journals, Durability, testing::Values(Journal::Rollback, Journal::Wal),
                         [](const auto &info) { return std::string(testsupport::journalName(info.param)); });

INSTANTIATE_TEST_SUITE_P(Journals, EngineConnection,
                         testing::Values(ConnectionCase{Journal::Rollback, "delete"}, ConnectionCase{Journal::Wal, "wal"}),
                         [](const auto &info) { return std::string(testsupport::journalName(info.param.journal)); });
