// Another program's posts show in an open table without a refresh, within a second, while the
// event loop runs; a row being edited keeps what the user typed until the user is done with it.

#include "TableFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Six looks of the watch: the bound only ends a test that would otherwise wait for ever, and
// follows the interval wherever the product sets it.
constexpr int watchBound = 6 * TTable::watchIntervalMs;

class LiveUpdates : public ::testing::TestWithParam<Driver> {};

TEST_P(LiveUpdates, AnotherProgramsPostsShowWithinASecondOnTheSameCurrentRow)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2), row(QStringLiteral("c"), 3)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    ASSERT_TRUE(mine->locate(2));
    auto other = fixture.openTable(QStringLiteral("Other"));
    ASSERT_TRUE(other->locate(2));
    other->edit();
    field(*other, "项目").setText(QStringLiteral("changed"));
    other->post();
    other->append();
    field(*other, "项目").setText(QStringLiteral("added"));
    field(*other, "是否打印").setText(QStringLiteral("True"));
    other->post();

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return field(*mine, "项目").asString() == QStringLiteral("changed"); }, watchBound));
    EXPECT_EQ(mine->currentKey(), qint64(2));
    ASSERT_EQ(mine->lastRows(1).size(), 1u);
    EXPECT_EQ(mine->lastRows(1).front().key, 4);

    // A delete shows too; the current row moves on only when it is the deleted one.
    other->locate(2);
    other->deleteRecord();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mine->currentKey() != qint64(2); }, watchBound));
    EXPECT_EQ(mine->currentKey(), qint64(3));
}

TEST_P(LiveUpdates, ARowBeingEditedIsLeftAloneUntilTheUserIsDone)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    mine->edit();
    field(*mine, "内容").setText(QStringLiteral("typing"));
    auto other = fixture.openTable(QStringLiteral("Other"));
    other->last();
    other->edit();
    field(*other, "com").setText(QStringLiteral("99"));
    other->post();

    QTest::qWait(2 * TTable::watchIntervalMs + 200);
    EXPECT_EQ(mine->state(), DataSetState::Edit);
    EXPECT_EQ(field(*mine, "内容").asString(), QStringLiteral("typing"));
    EXPECT_EQ(mine->rowsAfter(1, 1).front().values.value(2).toInt(), 99);  // reads are live anyway

    QSignalSpy changed(mine.get(), &TDataSet::dataChanged);
    mine->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, watchBound));
    EXPECT_EQ(mine->currentKey(), qint64(1));
}

TEST_P(LiveUpdates, OtherRowsShowWhileARowIsEditedAndTheEditedRowKeepsItsTypingAndTheConflictRule)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2), row(QStringLiteral("c"), 3)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    ASSERT_TRUE(mine->locate(2));
    mine->edit();
    field(*mine, "内容").setText(QStringLiteral("typing"));
    QSignalSpy changed(mine.get(), &TDataSet::dataChanged);

    // Another program deletes the row above, changes the edited row, adds one after it.
    fixture.exec(QStringLiteral("DELETE FROM item WHERE \"ID\" = 1"));
    fixture.exec(QStringLiteral("UPDATE item SET com = 99 WHERE \"ID\" = 2"));
    auto other = fixture.openTable(QStringLiteral("Other"));
    other->append();
    field(*other, "项目").setText(QStringLiteral("added"));
    field(*other, "是否打印").setText(QStringLiteral("True"));
    other->post();

    EXPECT_TRUE(QTest::qWaitFor([&] { return mine->rowsBefore(2, 5).empty() && changed.count() > 0; }, watchBound));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mine->rowsAfter(2, 5).size() == 2; }, watchBound));
    EXPECT_EQ(mine->rowsAfter(2, 5).back().values.value(1), QVariant(QStringLiteral("added")));
    EXPECT_EQ(mine->state(), DataSetState::Edit);
    EXPECT_EQ(mine->currentKey(), qint64(2));
    EXPECT_EQ(field(*mine, "内容").asString(), QStringLiteral("typing"));
    EXPECT_EQ(field(*mine, "com").asInteger(), 2);

    EXPECT_EQ(errorOf([&] { mine->post(); }),
              QStringLiteral("The row with ID 2 was changed by another user since it was read; your "
                             "changes are kept in the editor"));
    EXPECT_EQ(mine->state(), DataSetState::Edit);
    EXPECT_EQ(field(*mine, "内容").asString(), QStringLiteral("typing"));
    EXPECT_EQ(fixture.stored().value(0).value(2).toInt(), 99);

    // Once the user is done with the row, it shows what the other program wrote.
    mine->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field(*mine, "com").asInteger() == 99; }, watchBound));
}

TEST_P(LiveUpdates, ATablesOwnPostsDoNotMakeItReadAgain)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    mine->edit();
    field(*mine, "com").setText(QStringLiteral("5"));
    mine->post();
    QSignalSpy changed(mine.get(), &TDataSet::dataChanged);
    QTest::qWait(2 * TTable::watchIntervalMs + 200);
    EXPECT_EQ(changed.count(), 0);
}

// The table looks at every tick, but reads again only when there is something new: one post by
// another program is one re-read, and an idle window costs the database nothing after it.
TEST_P(LiveUpdates, OneChangeByAnotherProgramIsReadOnce)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    QSignalSpy changed(mine.get(), &TDataSet::dataChanged);
    auto other = fixture.openTable(QStringLiteral("Other"));
    other->last();
    other->edit();
    field(*other, "com").setText(QStringLiteral("99"));
    other->post();

    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, watchBound));
    QTest::qWait(4 * TTable::watchIntervalMs);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(mine->rowsAfter(1, 1).front().values.value(2).toInt(), 99);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LiveUpdates, allDrivers, [](const auto &info) { return driverName(info.param); });

// The server ended this program's session (restarted, or an administrator cut it): what other
// programs posted meanwhile was told to no one. Once the next action has made a new session,
// the table reads again, so the row it rests on shows their post without the user asking.
TEST(ServerLiveUpdates, PostsMadeWhileTheSessionWasGoneShowOnceItIsBack)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    // Every session on the database but the one asking, and only once each is gone.
    fixture.exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    auto other = fixture.openTable(QStringLiteral("Other"));
    other->edit();
    field(*other, "项目").setText(QStringLiteral("theirs"));
    other->post();

    // The grid paints the rows under the current one: the read that finds the session gone.
    EXPECT_EQ(mine->rowsAfter(1, 5).size(), 1u);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return field(*mine, "项目").asString() == QStringLiteral("theirs"); }, watchBound))
        << field(*mine, "项目").asString().toStdString();
    EXPECT_EQ(mine->currentKey(), qint64(1));
}

} // namespace
