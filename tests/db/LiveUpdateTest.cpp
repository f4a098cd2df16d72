// Another program's posts show in an open table without a refresh, within a second, while the
// event loop runs; a row being edited keeps what the user typed until the user is done with it.

#include "TableFixture.h"

#include "AliasFile.h"
#include "PgConnection.h"
#include "SilentHost.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>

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

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// reportpad-db as a user runs it, on the configuration `configPath`, with `password` for libpq
// when one is given.
ToolRun runTool(const QString &configPath, const QStringList &arguments, const QString &password = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REPORTPAD_DB_CONFIG"), configPath);
    if (!password.isEmpty()) {
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(REPORTPAD_DB_TOOL), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    ToolRun result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// With the trigger `reportpad-db watch` adds, a row changed with psql shows in an open table
// without a key press, as another copy's posts do; with it removed, only at the next re-read.
TEST(ServerLiveUpdates, AChangeMadeWithPsqlShowsWhileTheTableIsWatched)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    const QString database = fixture.server->databaseName();
    const QString where = QStringLiteral("the PostgreSQL database %1 of alias '报表'").arg(fixture.server->settings().describe());
    const ToolRun added = runTool(fixture.server->configPath(), {QStringLiteral("watch"), QStringLiteral("报表")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, QStringLiteral("Adding a trigger to table item of alias '报表' that tells open windows of "
                                        "every change, whoever makes it.\nTable item in %1 now tells open windows of "
                                        "every change, by any program, within a second.\n")
                             .arg(where));

    auto mine = fixture.openTable(QStringLiteral("Table2"));
    QSignalSpy changed(mine.get(), &TDataSet::dataChanged);
    testServer().psql(database, QStringLiteral("UPDATE item SET \"项目\" = 'psql' WHERE \"ID\" = 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field(*mine, "项目").asString() == QStringLiteral("psql"); }, watchBound));
    testServer().psql(database, QStringLiteral("TRUNCATE item"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mine->isEmpty(); }, watchBound));
    testServer().psql(database, QStringLiteral("INSERT INTO item (\"项目\", \"是否打印\") VALUES ('new', true)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field(*mine, "项目").asString() == QStringLiteral("new"); }, watchBound));

    const ToolRun removed =
        runTool(fixture.server->configPath(), {QStringLiteral("watch"), QStringLiteral("报表"), QStringLiteral("--remove")});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_TRUE(removed.out.endsWith(QStringLiteral("changes made by other programs than reportpad show at the next "
                                                    "re-read only.\n")))
        << removed.out.toStdString();
    EXPECT_TRUE(fixture.query(QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = 'reportpad_notify'")).isEmpty());
    changed.clear();
    testServer().psql(database, QStringLiteral("UPDATE item SET \"项目\" = 'unseen'"));
    QTest::qWait(2 * TTable::watchIntervalMs + 200);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(field(*mine, "项目").asString(), QStringLiteral("new"));
    mine->refresh();
    EXPECT_EQ(field(*mine, "项目").asString(), QStringLiteral("unseen"));
}

// A role that may change the rows but not add triggers is told which rights it lacks, and what
// that means; nothing is installed, and its own posts still show in other programs.
TEST(ServerLiveUpdates, WatchWithoutTheRightToAddTriggersNamesTheRight)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    const QString role = QStringLiteral("nowatch_%1").arg(QCoreApplication::applicationPid());
    fixture.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Plain-Clerk-7'").arg(role));
    fixture.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON item TO %1").arg(role));
    db::ServerSettings settings = fixture.server->settings();
    settings.user = role;
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("databases.ini"));
    testsupport::writeServerAliasFile(config, LayoutTable::alias(), settings);

    const ToolRun refused = runTool(config, {QStringLiteral("watch"), QStringLiteral("报表")}, QStringLiteral("Plain-Clerk-7"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("reportpad-db: User '%1' may not add a trigger to table item in the PostgreSQL "
                                          "database of alias '报表': that takes the TRIGGER right on the table (or "
                                          "owning it) and the CREATE right on schema 'public'. Until someone who has "
                                          "them runs \"reportpad-db watch 报表\", changes made by other programs than "
                                          "reportpad show at the next re-read only.\n")
                              .arg(role));
    EXPECT_TRUE(fixture.query(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = 'reportpad_notify'")).isEmpty());
    fixture.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
    fixture.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

// The server restarts while the table sits open and nobody touches it. The watch finds the
// session gone, says so, and connects again by itself; once back, the views read again, so a
// row changed with psql, which told no one (the table has no watch trigger), shows without a
// key press.
TEST(ServerLiveUpdates, TheWatchConnectsAgainByItselfAfterTheServerRestarts)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto mine = fixture.openTable(QStringLiteral("Table2"));
    testServer().psql(fixture.server->databaseName(),
                      QStringLiteral("UPDATE item SET \"项目\" = 'theirs' WHERE \"ID\" = 1"));
    QTest::qWait(2 * TTable::watchIntervalMs + 200);
    ASSERT_EQ(field(*mine, "项目").asString(), QStringLiteral("a"));

    testServer().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mine->connectionLost(); }, watchBound));
    QTest::qWait(3000);  // a few attempts while the server is away
    EXPECT_TRUE(mine->connectionLost());
    testServer().start();

    // The bound only ends a test that would otherwise wait for ever: the pause between
    // attempts has grown meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field(*mine, "项目").asString() == QStringLiteral("theirs"); }, 20000))
        << field(*mine, "项目").asString().toStdString();
    EXPECT_FALSE(mine->connectionLost());
    EXPECT_EQ(mine->currentKey(), qint64(1));
}


// The server goes away, and the alias lists first a host that takes a connection and then says
// nothing. The watch's new attempt waits there, but the window does not: its timers tick and a
// queued call arrives while the attempt is held. Once libpq's time for that host is up, the
// attempt goes on to the server's socket; the server is back by then, and the table shows what
// psql changed meanwhile without a key press.
TEST(ServerLiveUpdates, TheWatchWaitsForASilentHostWithoutHoldingUpTheEventLoop)
{
    // Bounds that only end a test that would otherwise wait for ever: an attempt waits this
    // long at each host that says nothing.
    constexpr int attemptBound = 3 * db::PgConnection::connectTimeoutSeconds * 1000;
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    std::atomic<int> ticks{0};
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    testsupport::SilentHost silent(ticks);
    db::ServerSettings settings = fixture.server->settings();
    settings.host = QStringLiteral("127.0.0.1,") + testServer().socketFolder();
    settings.port = QStringLiteral("%1,%2").arg(silent.port()).arg(testServer().port());
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("databases.ini"));
    testsupport::writeServerAliasFile(config, LayoutTable::alias(), settings);
    db::Session session(config);
    TTable table;
    table.setObjectName(QStringLiteral("Table2"));
    table.setSession(&session);
    table.setDatabaseName(LayoutTable::alias());
    table.setTableName(LayoutTable::tableName());
    table.open();  // the silent host still refuses, so opening goes straight on to the socket
    silent.listen();
    // No trigger on the table: only the re-read after the reconnect can show this.
    testServer().psql(fixture.server->databaseName(),
                      QStringLiteral("UPDATE item SET \"项目\" = 'theirs' WHERE \"ID\" = 1"));

    testServer().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.visits().empty(); }, attemptBound))
        << "the watch never tried the silent host";
    bool delivered = false;
    QMetaObject::invokeMethod(&ticker, [&] { delivered = true; }, Qt::QueuedConnection);
    const int arrived = silent.visits().front().arrivedAtTick;
    constexpr int enough = 10;
    // Whichever comes first; the checks below say which it was.
    (void)QTest::qWaitFor([&] { return ticks >= arrived + enough || silent.visits().front().leftAtTick; },
                          attemptBound);
    const testsupport::SilentHost::Visit visit = silent.visits().front();
    EXPECT_GE(visit.leftAtTick.value_or(ticks.load()) - visit.arrivedAtTick, enough)
        << "the event loop stood still while the watch's attempt was held at the silent host";
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(visit.leftAtTick.has_value()) << "the attempt gave up on the silent host before its time";
    EXPECT_TRUE(table.connectionLost());

    testServer().start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field(table, "项目").asString() == QStringLiteral("theirs"); },
                                attemptBound))
        << field(table, "项目").asString().toStdString();
    EXPECT_FALSE(table.connectionLost());
    // The attempt let go of the silent host when it went on to the next.
    EXPECT_TRUE(silent.visits().front().leftAtTick.has_value());
}

} // namespace
