// The tables of one alias share one server session: what each of them still has to see and do
// on its own. Sessions are counted by the server (pg_stat_activity, through psql), never by
// the program.

#include "TableFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program's sessions on the fixture's database, as the server counts them.
int serverSessions(const TableFixture &fixture)
{
    const QString out = testServer().psql(
        QStringLiteral("postgres"),
        QStringLiteral("SELECT 'sessions=' || count(*) FROM pg_stat_activity WHERE datname = '%1' AND "
                       "application_name = 'reportpad'")
            .arg(fixture.server->databaseName()));
    const qsizetype at = out.indexOf(QStringLiteral("sessions="));
    return at < 0 ? -1 : out.mid(at + 9).section(u'\n', 0, 0).trimmed().toInt();
}

// Runs the event loop (the tables' watch) until `done` or the bound passes.
bool waitFor(const std::function<bool()> &done, int boundMs = 8000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

TEST(SharedSession, TheTablesOfAnAliasShareOneSessionAndAnotherProgramsSessionIsItsOwn)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto first = fixture.openTable(QStringLiteral("Table2"));
    auto second = fixture.openTable(QStringLiteral("Table1"));
    EXPECT_EQ(serverSessions(fixture), 1);
    EXPECT_EQ(field(*second, "项目").asString(), QStringLiteral("a"));

    // Another workstation: a session of its own.
    std::unique_ptr<db::Session> elsewhere = fixture.server->session();
    auto other = fixture.table(QStringLiteral("Other"));
    other->setSession(elsewhere.get());
    other->open();
    EXPECT_EQ(serverSessions(fixture), 2);

    // The session ends with the last table of it, not with the first.
    first->close();
    second->next();
    EXPECT_EQ(field(*second, "项目").asString(), QStringLiteral("b"));
    second->close();
    other->close();
    EXPECT_TRUE(waitFor([&] { return serverSessions(fixture) == 0; })) << serverSessions(fixture);
}

// The server tells a session nothing of its own notifications: a post of one table must still
// reach the other table of the same session, and one of another program both.
TEST(SharedSession, APostOfOneTableShowsInTheOtherOfTheSameSession)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    auto writer = fixture.openTable(QStringLiteral("Table2"));
    auto reader = fixture.openTable(QStringLiteral("Table1"));
    writer->edit();
    field(*writer, "项目").setText(QStringLiteral("posted"));
    writer->post();
    EXPECT_TRUE(waitFor([&] { return field(*reader, "项目").asString() == QStringLiteral("posted"); }))
        << field(*reader, "项目").asString().toStdString();

    fixture.exec(QStringLiteral("UPDATE item SET \"项目\" = 'elsewhere'"));
    // Without the watch trigger only the program's own posts notify; another's shows at the
    // next read.
    writer->refresh();
    EXPECT_EQ(field(*writer, "项目").asString(), QStringLiteral("elsewhere"));
}

// One table reads in a snapshot (a report's walk) while the other posts on the same session: the
// post lands, committed, and neither the snapshot's end nor the walk's reads undo it.
TEST(SharedSession, APostWhileAnotherTableReadsInASnapshotLandsAndStays)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto writer = fixture.openTable(QStringLiteral("Table2"));
    auto walker = fixture.openTable(QStringLiteral("Table1"));
    {
        const TDataSet::ReadSnapshot snapshot(*walker);
        walker->first();
        EXPECT_EQ(field(*walker, "项目").asString(), QStringLiteral("a"));
        writer->edit();
        field(*writer, "项目").setText(QStringLiteral("during the walk"));
        writer->post();
        EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("during the walk"));
        walker->next();
        EXPECT_EQ(field(*walker, "项目").asString(), QStringLiteral("b"));
    }
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("during the walk"));
    writer->edit();
    field(*writer, "项目").setText(QStringLiteral("after the walk"));
    writer->post();
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("after the walk"));
}

// The server restarts under both tables: the watch makes one new session, listens again, and
// each table hears of what was missed and of what comes later.
TEST(SharedSession, AfterTheServerCameBackBothTablesListenAndReadAgainOnOneSession)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    auto writer = fixture.openTable(QStringLiteral("Table2"));
    auto reader = fixture.openTable(QStringLiteral("Table1"));
    testServer().stop();
    testServer().start();
    fixture.exec(QStringLiteral("UPDATE item SET \"项目\" = 'while away'"));
    EXPECT_TRUE(waitFor([&] {
        return field(*reader, "项目").asString() == QStringLiteral("while away")
            && field(*writer, "项目").asString() == QStringLiteral("while away");
    })) << field(*reader, "项目").asString().toStdString();
    EXPECT_EQ(serverSessions(fixture), 1);

    writer->edit();
    field(*writer, "项目").setText(QStringLiteral("back"));
    writer->post();
    EXPECT_TRUE(waitFor([&] { return field(*reader, "项目").asString() == QStringLiteral("back"); }))
        << field(*reader, "项目").asString().toStdString();

    // Another program's post reaches both only if the new session listens again.
    std::unique_ptr<db::Session> elsewhere = fixture.server->session();
    auto other = fixture.table(QStringLiteral("Other"));
    other->setSession(elsewhere.get());
    other->open();
    other->edit();
    field(*other, "项目").setText(QStringLiteral("from elsewhere"));
    other->post();
    EXPECT_TRUE(waitFor([&] {
        return field(*reader, "项目").asString() == QStringLiteral("from elsewhere")
            && field(*writer, "项目").asString() == QStringLiteral("from elsewhere");
    })) << field(*reader, "项目").asString().toStdString() << " / " << field(*writer, "项目").asString().toStdString();
}

// The second table of a name takes the first's schema and checks it in the round trip that
// prepares its statements: a column changed in between is read as it is now.
TEST(SharedSession, ATableOpenedAfterAColumnChangedSeesTheColumnAsItIsNow)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 7)});
    auto first = fixture.openTable(QStringLiteral("Table2"));
    EXPECT_EQ(field(*first, "com").kind(), FieldKind::Integer);
    fixture.exec(QStringLiteral("ALTER TABLE item ALTER COLUMN com TYPE text"));
    auto second = fixture.openTable(QStringLiteral("Table1"));
    EXPECT_EQ(field(*second, "com").kind(), FieldKind::String);
    EXPECT_EQ(field(*second, "com").asString(), QStringLiteral("7"));
}

} // namespace
