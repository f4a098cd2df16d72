// Writes whose COMMIT went unanswered because the session ended in the middle of it, while
// another workstation goes on posting: the next post finds out what the server holds, stores
// nothing twice and nothing over another user's row, on a key the server numbers and on one
// the program numbers.

#include "TableFixture.h"

#include "CommitCutter.h"
#include "PgConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <set>
#include <thread>

namespace {

using testsupport::CommitCutter;

enum class Key { Identity, Numbered };
enum class Outcome {
    NotStored,  // the session ends before the commit is done
    Stored,     // the commit is done, and the session ends before it answers
};

struct CutCase {
    Key key;
    Outcome outcome;
};

std::string cutCaseName(const ::testing::TestParamInfo<CutCase> &info)
{
    return std::string(info.param.key == Key::Identity ? "IdentityKey" : "NumberedKey")
        + (info.param.outcome == Outcome::Stored ? "_Stored" : "_NotStored");
}

// The layout table with two rows; on `Key::Numbered` its key is a plain integer the program
// numbers. Writes of rows whose 项目 is 'mine' lose their COMMIT's answer as `outcome` says.
class CutCommits : public ::testing::TestWithParam<CutCase> {
protected:
    void SetUp() override
    {
        if (GetParam().key == Key::Numbered) {
            fixture.exec(QStringLiteral("ALTER TABLE item ALTER COLUMN \"ID\" DROP IDENTITY"));
        }
        if (GetParam().outcome == Outcome::Stored) {
            cutter = std::make_unique<CommitCutter>(testServer(), fixture.server->databaseName());
            fixture.exec(CommitCutter::holdingFunction(QStringLiteral("cut")));
        } else {
            fixture.exec(CommitCutter::endingFunction(QStringLiteral("cut")));
        }
    }

    // The next write of a row whose 项目 is 'mine' loses its COMMIT's answer.
    void armCut()
    {
        fixture.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT OR UPDATE ON item "
                                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.\"项目\" = 'mine') "
                                    "EXECUTE FUNCTION cut()"));
    }

    // Posts `table`'s row, which loses its COMMIT's answer, checks the failure says so, and lets
    // the writes after it through.
    void postCut(TTable &table)
    {
        armCut();
        const int cutBefore = cutter ? cutter->cut() : 0;
        const QString error = errorOf([&] { table.post(); });
        EXPECT_TRUE(error.contains(QStringLiteral("so it may or may not be saved"))) << error.toStdString();
        if (cutter) {
            EXPECT_EQ(cutter->cutReaching(cutBefore + 1), cutBefore + 1);
        }
        fixture.exec(QStringLiteral("DROP TRIGGER cut ON item"));
    }

    bool stored() const { return GetParam().outcome == Outcome::Stored; }

    TableFixture fixture{Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)}};
    std::unique_ptr<CommitCutter> cutter;
};

// The workstation that lost the answer posts again after another one posted a row of its own:
// each row is stored once, under a key of its own, and each reads back as its writer typed it.
TEST_P(CutCommits, ANewRowPostedAgainAfterAnotherWorkstationsIsStoredOnceAndNeverOverItsRow)
{
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    auto theirs = fixture.openTable(QStringLiteral("Other"));
    mine->append();
    field(*mine, "项目").setText(QStringLiteral("mine"));
    field(*mine, "com").setText(QStringLiteral("11"));
    field(*mine, "是否打印").setText(QStringLiteral("True"));
    postCut(*mine);
    ASSERT_EQ(mine->state(), DataSetState::Insert);

    theirs->append();
    field(*theirs, "项目").setText(QStringLiteral("theirs"));
    field(*theirs, "com").setText(QStringLiteral("22"));
    field(*theirs, "是否打印").setText(QStringLiteral("False"));
    ASSERT_EQ(errorOf([&] { theirs->post(); }).toStdString(), "(no error)");

    ASSERT_EQ(errorOf([&] { mine->post(); }).toStdString(), "(no error)");
    EXPECT_EQ(mine->state(), DataSetState::Browse);
    const qint64 mineKey = mine->currentKey().value_or(-1);
    const qint64 theirsKey = theirs->currentKey().value_or(-1);
    // A stored row keeps the key it was given (3); one that was not stored is posted anew,
    // after the other workstation's row. A number the program gives is never given twice.
    EXPECT_EQ(mineKey, stored() ? 3 : (GetParam().key == Key::Numbered ? 4 : 5));
    EXPECT_EQ(theirsKey, stored() || GetParam().key == Key::Identity ? 4 : 3);

    const QList<QVariantList> rows = fixture.stored();
    ASSERT_EQ(rows.size(), 4) << "two new rows, each stored once";
    for (const QVariantList &stored : rows) {
        if (stored.value(0).toLongLong() == mineKey) {
            EXPECT_EQ(stored.value(1).toString(), QStringLiteral("mine"));
            EXPECT_EQ(stored.value(2).toLongLong(), 11);
        } else if (stored.value(0).toLongLong() == theirsKey) {
            EXPECT_EQ(stored.value(1).toString(), QStringLiteral("theirs"));
            EXPECT_EQ(stored.value(2).toLongLong(), 22);
        }
    }
    EXPECT_EQ(field(*mine, "项目").asString(), QStringLiteral("mine"));
    EXPECT_EQ(field(*theirs, "项目").asString(), QStringLiteral("theirs"));
}

// A write that was stored and then changed by another user before its writer posted again:
// the server holds the write, so posting it again is no refusal; a write that was not stored
// meets the other user's change as any stale write does.
TEST_P(CutCommits, AWriteAnotherUserChangedSinceIsSettledByWhatTheServerDid)
{
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    auto theirs = fixture.openTable(QStringLiteral("Other"));
    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert" : "update");
        if (insert) {
            mine->append();
            field(*mine, "是否打印").setText(QStringLiteral("True"));
        } else {
            ASSERT_TRUE(mine->locate(1));
            mine->edit();
        }
        field(*mine, "项目").setText(QStringLiteral("mine"));
        postCut(*mine);
        const qint64 key = insert ? 3 : 1;
        theirs->refresh();
        // The other user changes the row, where there is one to change.
        if (stored() || !insert) {
            ASSERT_TRUE(theirs->locate(key));
            theirs->edit();
            field(*theirs, "com").setText(QStringLiteral("99"));
            ASSERT_EQ(errorOf([&] { theirs->post(); }).toStdString(), "(no error)");
        }

        const QString again = errorOf([&] { mine->post(); });
        const QList<QVariantList> rows = fixture.stored();
        if (stored()) {
            EXPECT_EQ(again.toStdString(), "(no error)");
            EXPECT_EQ(mine->currentKey(), key);
            ASSERT_EQ(rows.size(), 3) << "the new row once";
            EXPECT_EQ(rows.value(int(key) - 1).value(2).toLongLong(), 99) << "the other user's change stays";
        } else if (insert) {
            EXPECT_EQ(again.toStdString(), "(no error)");
            ASSERT_EQ(rows.size(), 3);
        } else {
            EXPECT_EQ(again.toStdString(), "The row with ID 1 was changed by another user since it was "
                                           "read; your changes are kept in the editor");
            EXPECT_EQ(rows.value(0).value(1).toString(), QStringLiteral("a"));
            mine->cancel();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CutCommits,
                         ::testing::Values(CutCase{Key::Identity, Outcome::NotStored},
                                           CutCase{Key::Identity, Outcome::Stored},
                                           CutCase{Key::Numbered, Outcome::NotStored},
                                           CutCase{Key::Numbered, Outcome::Stored}),
                         cutCaseName);

// This process's open sockets, by descriptor.
std::set<int> openSockets()
{
    std::set<int> sockets;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString &name : folder.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(folder.filePath(name)).contains(QStringLiteral("socket:"))) {
            sockets.insert(name.toInt());
        }
    }
    return sockets;
}

// The connection drops on the workstation's side while the server waits to finish the commit,
// as when a network goes away: the server's session lives on. Until it ends nobody can say
// whether the row is stored: the next post says so and writes nothing, another workstation
// does not take the number the row may keep, and once the session has ended the post settles.
TEST(CutCommitsOnTheWorkstationSide, NothingIsWrittenWhileTheServerHasNotFinished)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    fixture.exec(QStringLiteral("ALTER TABLE item ALTER COLUMN \"ID\" DROP IDENTITY"));
    CommitCutter waiting(testServer(), fixture.server->databaseName(), false);
    fixture.exec(CommitCutter::holdingFunction(QStringLiteral("cut")));
    fixture.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON item DEFERRABLE INITIALLY DEFERRED "
                                "FOR EACH ROW WHEN (NEW.\"项目\" = 'mine') EXECUTE FUNCTION cut()"));
    const std::set<int> before = openSockets();
    auto mine = fixture.openTable();
    std::set<int> own;
    for (int socket : openSockets()) {
        if (!before.count(socket)) {
            own.insert(socket);
        }
    }
    ASSERT_EQ(own.size(), 1u) << "the table's connection is not the one new socket";
    auto theirs = fixture.openTable(QStringLiteral("Other"));

    // The network goes once the server waits at COMMIT.
    std::thread network([&] {
        db::PgConnection watcher(QStringLiteral("watcher"), testServer().settings());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000
               && watcher
                          .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND "
                                               "wait_event = 'SyncRep'"),
                                {fixture.server->databaseName()})
                          .text(0, 0)
                      == QStringLiteral("0")) {
            QThread::msleep(5);
        }
        ::shutdown(*own.begin(), SHUT_RDWR);
    });
    mine->append();
    field(*mine, "项目").setText(QStringLiteral("mine"));
    field(*mine, "是否打印").setText(QStringLiteral("True"));
    const QString lost = errorOf([&] { mine->post(); });
    network.join();
    EXPECT_TRUE(lost.contains(QStringLiteral("so it may or may not be saved"))) << lost.toStdString();

    EXPECT_EQ(errorOf([&] { mine->post(); }),
              QStringLiteral("Table2: the new row could not be written: the server is still finishing the earlier "
                             "attempt, whose commit went unanswered, so the program cannot tell yet whether it was "
                             "saved; nothing was written: try again in a moment"));
    EXPECT_EQ(mine->state(), DataSetState::Insert);
    theirs->append();
    field(*theirs, "项目").setText(QStringLiteral("theirs"));
    field(*theirs, "是否打印").setText(QStringLiteral("False"));
    const QString waitedOut = errorOf([&] { theirs->post(); });
    EXPECT_TRUE(waitedOut.contains(QStringLiteral("another workstation is changing the same rows")))
        << waitedOut.toStdString();
    EXPECT_EQ(fixture.stored().size(), 2);

    // The server notices: the session ends, the commit done.
    fixture.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND "
                                "wait_event = 'SyncRep'"),
                 {fixture.server->databaseName()});
    EXPECT_EQ(errorOf([&] { mine->post(); }).toStdString(), "(no error)");
    EXPECT_EQ(mine->currentKey(), 3);
    EXPECT_EQ(errorOf([&] { theirs->post(); }).toStdString(), "(no error)");
    EXPECT_EQ(theirs->currentKey(), 4);
    const QList<QVariantList> rows = fixture.stored();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.value(2).value(1).toString(), QStringLiteral("mine"));
    EXPECT_EQ(rows.value(3).value(1).toString(), QStringLiteral("theirs"));
}

} // namespace
