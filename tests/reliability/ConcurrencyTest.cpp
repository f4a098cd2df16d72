// Two programs (or two views) on one database: writes to different rows all land without
// "database is locked"; a write to a row someone else changed since it was read is refused,
// loudly, and the user's edit stays in the editor. Programs adding rows to a server while their
// sessions end in the middle of COMMIT lose no confirmed row and store none twice.
#include "PostedRow.h"
#include "WriterProcess.h"

#include "CommitCutter.h"
#include "EDatabaseError.h"
#include "LayoutDatabase.h"
#include "LayoutTable.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "TTable.h"

#include <gtest/gtest.h>

#include <QSet>

#include <iostream>
#include <memory>

using reliability::PostedRow;
using testsupport::Journal;
using testsupport::LayoutDatabase;

namespace {

const QString changedByAnother = QStringLiteral("by another user since it was read");

// A file (LayoutDatabase) or a server's database (ServerLayoutDatabase).
template <class Database>
QVariantList storedRow(const Database &database, qint64 id)
{
    return database
        .query(QStringLiteral("SELECT \"项目\", com, line, \"内容\", \"是否打印\" FROM item WHERE \"ID\" = ?"), {id})
        .value(0);
}

std::string text(const QVariantList &row)
{
    QStringList parts;
    for (const QVariant &value : row) {
        parts.append(value.isValid() ? value.toString() : QStringLiteral("NULL"));
    }
    return parts.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// --- two programs, different rows -----------------------------------------------------------

struct TwoWritersCase {
    const char *name;
    bool append;  // both add rows; otherwise each edits a row of its own
};

// Every case runs in both journal modes. In WAL a reader never blocks a writer; with a rollback
// journal a writer needs every reader's shared lock gone before it commits, which holds because
// the engine resets each read at once instead of keeping a statement stepped between calls.
const auto journals = ::testing::Values(Journal::Rollback, Journal::Wal);

// A pause after each post, far shorter than any person leaves between two. In WAL mode two
// programs may even post back to back: a commit appends to the -wal with one sync, and a
// waiting writer gets in between. With a rollback journal a writer keeps its lock through
// several syncs per commit, and SQLite keeps no queue of waiters (its busy handler polls at
// growing intervals), so two programs posting without any pause can keep one of them waiting
// past the busy timeout.
int pauseBetweenPostsMs(Journal journal)
{
    return journal == Journal::Wal ? 0 : 20;
}

template <class Case>
std::string caseName(const ::testing::TestParamInfo<std::tuple<Journal, Case>> &info)
{
    return std::string(testsupport::journalName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

class TwoWritersOnDifferentRows : public ::testing::TestWithParam<std::tuple<Journal, TwoWritersCase>> {
protected:
    const TwoWritersCase &param() const { return std::get<1>(GetParam()); }
};

// Two writer programs on `database`, which holds LayoutTable::sampleRows(), going at once.
template <class Database>
void twoWritersOnDifferentRows(const Database &database, const TwoWritersCase &param, int pauseMs)
{
    const int posts = 300;
    const std::vector<LayoutRow> initial = LayoutTable::sampleRows();
    const QStringList tags{QStringLiteral("甲"), QStringLiteral("乙")};
    std::vector<std::unique_ptr<WriterProcess>> writers;
    for (int w = 0; w < 2; ++w) {
        QStringList arguments{database.configPath()};
        if (param.append) {
            arguments << QStringLiteral("append") << tags.at(w) << QString::number(posts);
        } else {
            arguments << QStringLiteral("edit") << QString::number(w + 1) << tags.at(w) << QString::number(posts);
        }
        arguments << QStringLiteral("gated");
        writers.push_back(std::make_unique<WriterProcess>(arguments));
    }
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->start()) << writer->error().toStdString();
    }
    // Both open before either writes, then both go at once. (The rows need not interleave: a
    // writer that finds the file busy waits in SQLite's busy handler while the other commits,
    // which is the point: it waits, it does not fail.)
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForLine(QStringLiteral("ready"), 20000)) << writer->describe().toStdString();
    }
    const QByteArray go = "go " + QByteArray::number(pauseMs);
    for (const auto &writer : writers) {
        writer->sendLine(go);
    }
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForExit(60000)) << writer->describe().toStdString();
        EXPECT_EQ(writer->exitCode(), 0) << writer->describe().toStdString();
        EXPECT_FALSE(writer->standardError().contains(QStringLiteral("locked"))) << writer->describe().toStdString();
        EXPECT_EQ(writer->linesStartingWith(QStringLiteral("posted ")).size(), posts) << writer->describe().toStdString();
    }

    if (param.append) {
        for (int w = 0; w < 2; ++w) {
            for (const QString &line : writers[w]->linesStartingWith(QStringLiteral("posted "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                const PostedRow expected = PostedRow::make(tags.at(w), parts.value(1).toInt());
                const QVariantList row = storedRow(database, parts.value(2).toLongLong());
                ASSERT_EQ(row.size(), 5) << "acknowledged row missing: " << line.toStdString();
                EXPECT_EQ(row.at(0).toString(), expected.item) << line.toStdString();
                EXPECT_EQ(row.at(1).toInt(), expected.com) << line.toStdString();
                EXPECT_EQ(row.at(3).toString(), expected.content) << line.toStdString();
            }
        }
        EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt(),
                  int(initial.size()) + 2 * posts);
    } else {
        for (int w = 0; w < 2; ++w) {
            const PostedRow last = PostedRow::make(tags.at(w), posts - 1);
            const QVariantList row = storedRow(database, w + 1);
            EXPECT_EQ(row.value(3).toString(), last.content) << text(row);
            EXPECT_EQ(row.value(1).toInt(), last.com) << text(row);
            EXPECT_EQ(row.value(0).toString(), *initial[w].item) << "a field nobody edited changed: " << text(row);
        }
    }
}

TEST_P(TwoWritersOnDifferentRows, EveryPostLandsAndNobodyIsLockedOut)
{
    LayoutDatabase database(LayoutTable::sampleRows(), std::get<0>(GetParam()));
    twoWritersOnDifferentRows(database, param(), pauseBetweenPostsMs(std::get<0>(GetParam())));
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(database.query(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(),
              QStringLiteral("ok"));
}

// On a server two programs may post back to back: each post waits at most for the other's
// row lock, never for the whole table.
class TwoWritersOnDifferentRowsOfAServer : public ::testing::TestWithParam<TwoWritersCase> {};

TEST_P(TwoWritersOnDifferentRowsOfAServer, EveryPostLandsAndNobodyIsLockedOut)
{
    testsupport::ServerLayoutDatabase database(testServer(), LayoutTable::sampleRows());
    twoWritersOnDifferentRows(database, GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Reliability, TwoWritersOnDifferentRows,
                         ::testing::Combine(journals, ::testing::Values(TwoWritersCase{"EachEditsItsOwnRow", false},
                                                                        TwoWritersCase{"BothAppendRows", true})),
                         caseName<TwoWritersCase>);
INSTANTIATE_TEST_SUITE_P(Reliability, TwoWritersOnDifferentRowsOfAServer,
                         ::testing::Values(TwoWritersCase{"EachEditsItsOwnRow", false},
                                           TwoWritersCase{"BothAppendRows", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- two views in one program, the same row --------------------------------------------------

enum class FirstWriter { Nobody, ChangesTheSameField, ChangesAnotherField, FillsANull, DeletesTheRow };
enum class SecondWriter { Posts, Deletes };

struct SameRowCase {
    const char *name;
    qint64 row;          // 1: every value set; 2: nulls everywhere but 是否打印
    FirstWriter first;
    SecondWriter second;
};

class SameRowInTwoViews : public ::testing::TestWithParam<std::tuple<Journal, SameRowCase>> {
protected:
    static std::vector<LayoutRow> rows()
    {
        return {{QStringLiteral("项目"), 40, 1, QStringLiteral("项目名称"), true},
                {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}};
    }

    void SetUp() override
    {
        m_session = m_database.session();
        for (auto *table : {&m_first, &m_second}) {
            table->setSession(m_session.get());
            table->setDatabaseName(LayoutTable::alias());
            table->setTableName(LayoutTable::tableName());
            table->open();
            ASSERT_TRUE(table->locate(param().row));
        }
    }

    const SameRowCase &param() const { return std::get<1>(GetParam()); }
    TField *field(TTable &table, const QString &name) { return table.fieldByName(name); }

    LayoutDatabase m_database{rows(), std::get<0>(GetParam())};
    std::unique_ptr<db::Session> m_session;
    TTable m_first;   // each view has its own connection, as two programs would
    TTable m_second;
};

TEST_P(SameRowInTwoViews, AStaleWriteIsRefusedAndTheEditStays)
{
    const SameRowCase &c = param();
    const QString secondText = QStringLiteral("乙的修改");
    if (c.second == SecondWriter::Posts) {
        m_second.edit();
        field(m_second, LayoutTable::contentField())->setValue(secondText);
    }

    switch (c.first) {
    case FirstWriter::Nobody:
        break;
    case FirstWriter::ChangesTheSameField:
        m_first.edit();
        field(m_first, LayoutTable::contentField())->setValue(QStringLiteral("甲的修改"));
        m_first.post();
        break;
    case FirstWriter::ChangesAnotherField:
        m_first.edit();
        field(m_first, LayoutTable::comField())->setValue(999);
        m_first.post();
        break;
    case FirstWriter::FillsANull:
        m_first.edit();
        field(m_first, LayoutTable::lineField())->setValue(7);
        m_first.post();
        break;
    case FirstWriter::DeletesTheRow:
        m_first.deleteRecord();
        break;
    }
    const QVariantList afterFirst = storedRow(m_database, c.row);

    const auto secondAct = [&] {
        if (c.second == SecondWriter::Posts) {
            m_second.post();
        } else {
            m_second.deleteRecord();
        }
    };

    if (c.first == FirstWriter::Nobody) {
        ASSERT_NO_THROW(secondAct());
        const QVariantList stored = storedRow(m_database, c.row);
        if (c.second == SecondWriter::Posts) {
            EXPECT_EQ(stored.value(3).toString(), secondText) << text(stored);
            EXPECT_EQ(m_second.state(), DataSetState::Browse);
        } else {
            EXPECT_TRUE(stored.isEmpty()) << text(stored);
        }
        return;
    }

    try {
        secondAct();
        FAIL() << "the stale write went through; the row now holds " << text(storedRow(m_database, c.row));
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.message().contains(changedByAnother)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("ID %1").arg(c.row))) << error.message().toStdString();
    }
    // Nothing was overwritten, and the refused edit is still in the editor to be kept or dropped.
    EXPECT_EQ(storedRow(m_database, c.row), afterFirst) << text(storedRow(m_database, c.row));
    if (c.second == SecondWriter::Posts) {
        EXPECT_EQ(m_second.state(), DataSetState::Edit);
        EXPECT_EQ(field(m_second, LayoutTable::contentField())->asString(), secondText);
        EXPECT_TRUE(m_second.modified());
    } else {
        EXPECT_EQ(m_second.state(), DataSetState::Browse);
    }

    // The way out: drop the edit, read the row again, and edit what is there now.
    m_second.cancel();
    m_second.refresh();
    if (c.first == FirstWriter::DeletesTheRow) {
        EXPECT_FALSE(m_second.locate(c.row));
        return;
    }
    ASSERT_TRUE(m_second.locate(c.row));
    m_second.edit();
    field(m_second, LayoutTable::contentField())->setValue(secondText);
    ASSERT_NO_THROW(m_second.post());
    QVariantList expected = afterFirst;
    expected[3] = secondText;
    EXPECT_EQ(storedRow(m_database, c.row), expected) << text(storedRow(m_database, c.row));
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, SameRowInTwoViews,
    ::testing::Combine(journals, ::testing::Values(SameRowCase{"NobodyElse_Posts", 1, FirstWriter::Nobody, SecondWriter::Posts},
                      SameRowCase{"NobodyElse_PostsOverNulls", 2, FirstWriter::Nobody, SecondWriter::Posts},
                      SameRowCase{"NobodyElse_DeletesRowWithNulls", 2, FirstWriter::Nobody, SecondWriter::Deletes},
                      SameRowCase{"SameField_Posts", 1, FirstWriter::ChangesTheSameField, SecondWriter::Posts},
                      SameRowCase{"SameFieldOverNulls_Posts", 2, FirstWriter::ChangesTheSameField, SecondWriter::Posts},
                      SameRowCase{"AnotherField_Posts", 1, FirstWriter::ChangesAnotherField, SecondWriter::Posts},
                      SameRowCase{"FillsANull_Posts", 2, FirstWriter::FillsANull, SecondWriter::Posts},
                      SameRowCase{"DeletedRow_Posts", 1, FirstWriter::DeletesTheRow, SecondWriter::Posts},
                      SameRowCase{"SameField_Deletes", 1, FirstWriter::ChangesTheSameField, SecondWriter::Deletes},
                      SameRowCase{"FillsANull_Deletes", 2, FirstWriter::FillsANull, SecondWriter::Deletes})),
    caseName<SameRowCase>);

// --- two programs, the same row ---------------------------------------------------------------

class TwoWritersOnTheSameRow : public ::testing::TestWithParam<Journal> {};

template <class Database>
void twoWritersOnTheSameRow(const Database &database)
{
    const QVariantList before = storedRow(database, 1);
    WriterProcess first({database.configPath(), QStringLiteral("hold"), QStringLiteral("1"), QStringLiteral("甲的修改")});
    WriterProcess second({database.configPath(), QStringLiteral("hold"), QStringLiteral("1"), QStringLiteral("乙的修改")});
    ASSERT_TRUE(first.start()) << first.error().toStdString();
    ASSERT_TRUE(second.start()) << second.error().toStdString();
    // Both have read the row and typed their change before either posts.
    ASSERT_TRUE(first.waitForLine(QStringLiteral("editing"), 20000)) << first.describe().toStdString();
    ASSERT_TRUE(second.waitForLine(QStringLiteral("editing"), 20000)) << second.describe().toStdString();

    first.sendLine("post");
    ASSERT_TRUE(first.waitForLine(QStringLiteral("state "), 20000)) << first.describe().toStdString();
    EXPECT_TRUE(first.lines().contains(QStringLiteral("posted"))) << first.describe().toStdString();
    EXPECT_TRUE(first.lines().contains(QStringLiteral("state Browse 甲的修改"))) << first.describe().toStdString();

    second.sendLine("post");
    ASSERT_TRUE(second.waitForLine(QStringLiteral("state "), 20000)) << second.describe().toStdString();
    const QStringList refused = second.linesStartingWith(QStringLiteral("refused "));
    ASSERT_EQ(refused.size(), 1) << second.describe().toStdString();
    EXPECT_TRUE(refused.front().contains(changedByAnother)) << refused.front().toStdString();
    EXPECT_TRUE(second.lines().contains(QStringLiteral("state Edit 乙的修改"))) << second.describe().toStdString();

    EXPECT_TRUE(first.waitForExit(20000));
    EXPECT_TRUE(second.waitForExit(20000));
    EXPECT_EQ(first.exitCode(), 0) << first.describe().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.describe().toStdString();

    QVariantList expected = before;
    expected[3] = QStringLiteral("甲的修改");
    EXPECT_EQ(storedRow(database, 1), expected) << text(storedRow(database, 1));
}

TEST_P(TwoWritersOnTheSameRow, TheSecondPostIsRefusedAndItsEditStaysInItsEditor)
{
    twoWritersOnTheSameRow(LayoutDatabase(LayoutTable::sampleRows(), GetParam()));
}

TEST(TwoWritersOnTheSameRowOfAServer, TheSecondPostIsRefusedAndItsEditStaysInItsEditor)
{
    twoWritersOnTheSameRow(testsupport::ServerLayoutDatabase(testServer(), LayoutTable::sampleRows()));
}

INSTANTIATE_TEST_SUITE_P(Reliability, TwoWritersOnTheSameRow, journals,
                         [](const auto &info) { return std::string(testsupport::journalName(info.param)); });

// --- several programs adding rows to a server while sessions end in the middle of COMMIT ----

enum class ServerKey { Identity, Numbered };

class CutCommitsUnderLoad : public ::testing::TestWithParam<ServerKey> {};

// Writers post new rows at once; a deferred trigger ends about one session in five at COMMIT,
// half of them after the commit is done (the write stored, no answer) and half before it
// (nothing stored). Each writer posts a refused row again, as a user would. Every confirmed
// post is stored once and reads back as its own writer's row; nothing else is stored.
TEST_P(CutCommitsUnderLoad, EveryConfirmedPostIsStoredOnceAndNothingElse)
{
    const int writerCount = 4;
    const int posts = 75;
    testsupport::ServerLayoutDatabase database(testServer(), LayoutTable::sampleRows());
    const bool numbered = GetParam() == ServerKey::Numbered;
    if (numbered) {
        database.exec(QStringLiteral("ALTER TABLE item ALTER COLUMN \"ID\" DROP IDENTITY"));
    }
    testsupport::CommitCutter cutter(testServer(), database.databaseName());
    database.exec(QStringLiteral(
        "CREATE FUNCTION chaos() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE r float8 := random(); BEGIN "
        "IF r < 0.1 THEN PERFORM set_config('synchronous_commit', 'on', true); "
        "ELSIF r < 0.2 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NULL; END$$"));
    database.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER chaos AFTER INSERT ON item DEFERRABLE INITIALLY "
                                 "DEFERRED FOR EACH ROW EXECUTE FUNCTION chaos()"));

    std::vector<std::unique_ptr<WriterProcess>> writers;
    QStringList tags;
    for (int w = 0; w < writerCount; ++w) {
        tags.append(QStringLiteral("写%1").arg(w));
        writers.push_back(std::make_unique<WriterProcess>(QStringList{
            database.configPath(), QStringLiteral("persist"), tags.constLast(), QString::number(posts),
            QStringLiteral("gated")}));
        ASSERT_TRUE(writers.back()->start()) << writers.back()->error().toStdString();
    }
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForLine(QStringLiteral("ready"), 20000)) << writer->describe().toStdString();
    }
    for (const auto &writer : writers) {
        writer->sendLine("go 0");
    }

    int confirmed = 0;
    int unanswered = 0;
    int wrongReadBacks = 0;
    QSet<qint64> confirmedKeys;
    for (int w = 0; w < writerCount; ++w) {
        WriterProcess &writer = *writers[size_t(w)];
        ASSERT_TRUE(writer.waitForExit(100000)) << writer.describe().toStdString();
        EXPECT_EQ(writer.exitCode(), 0) << writer.describe().toStdString();
        EXPECT_TRUE(writer.linesStartingWith(QStringLiteral("gave up ")).isEmpty()) << writer.describe().toStdString();
        for (const QString &retry : writer.linesStartingWith(QStringLiteral("retry "))) {
            // Every refusal is a commit that went unanswered and says so; nothing else refuses.
            EXPECT_TRUE(retry.contains(QStringLiteral("so it may or may not be saved"))) << retry.toStdString();
            ++unanswered;
        }
        for (const QString &line : writer.linesStartingWith(QStringLiteral("posted "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            const qint64 key = parts.value(2).toLongLong();
            ++confirmed;
            EXPECT_FALSE(confirmedKeys.contains(key)) << "two posts confirmed as ID " << key;
            confirmedKeys.insert(key);
            const PostedRow expected = PostedRow::make(tags.at(w), parts.value(1).toInt());
            const QVariantList row = storedRow(database, key);
            if (row.value(0).toString() != expected.item || row.value(1).toInt() != expected.com
                || row.value(2).toInt() != expected.line || row.value(3).toString() != expected.content
                || row.value(4).toBool() != expected.print) {
                ++wrongReadBacks;
                ADD_FAILURE() << line.toStdString() << " reads back as " << text(row);
            }
        }
    }
    const int stored =
        database.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt()
        - int(LayoutTable::sampleRows().size());
    const int distinct =
        database.query(QStringLiteral("SELECT count(DISTINCT \"项目\") FROM item WHERE \"项目\" LIKE '写%'"))
            .value(0)
            .value(0)
            .toInt();
    std::cout << "load (" << (numbered ? "program-numbered" : "identity") << " key): " << writerCount << " writers x "
              << posts << " posts, " << unanswered << " commits unanswered (" << cutter.cut()
              << " of them stored, the session ended by pg_terminate_backend), " << confirmed << " confirmed, "
              << stored << " stored, " << wrongReadBacks << " wrong read-backs" << std::endl;
    EXPECT_EQ(confirmed, writerCount * posts);
    EXPECT_EQ(stored, confirmed);
    EXPECT_EQ(distinct, stored) << "a row stored twice";
    EXPECT_EQ(wrongReadBacks, 0);
    EXPECT_GT(cutter.cut(), 0) << "no commit was cut after it was done";
    EXPECT_GT(unanswered, cutter.cut()) << "no commit was cut before it was done";
}

INSTANTIATE_TEST_SUITE_P(Reliability, CutCommitsUnderLoad,
                         ::testing::Values(ServerKey::Identity, ServerKey::Numbered),
                         [](const auto &info) {
                             return std::string(info.param == ServerKey::Identity ? "IdentityKey" : "NumberedKey");
                         });
