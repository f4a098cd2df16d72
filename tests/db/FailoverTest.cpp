// An alias that lists a primary and its streaming standby, both servers of the test's own: the
// primary goes away, the standby is promoted, and posts go on there; nothing confirmed is lost,
// nothing is stored twice, and no write is ever sent to a server that is read-only.

#include "TableFixture.h"

#include "AliasFile.h"
#include "CommitCutter.h"
#include "PgConnection.h"
#include "PgResult.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using testsupport::PostgresServer;

namespace {

// The bound only ends a test that would otherwise wait for ever.
constexpr int replayBoundMs = 30000;

// The number `sql` counts on `server`, in database `database`; -1 while it cannot be asked
// (a database not there yet on a standby).
qint64 countOn(const PostgresServer &server, const QString &database, const QString &sql)
{
    db::ServerSettings settings = server.settings();
    settings.dbname = database;
    try {
        db::PgConnection connection(QStringLiteral("observer"), settings);
        return connection.exec(sql).text(0, 0).toLongLong();
    } catch (const EDatabaseError &) {
        return -1;
    }
}

// Waits until the standby has replayed what `sql` counts on the primary.
void waitForReplay(const PostgresServer &standby, const QString &database, const QString &sql, qint64 expected)
{
    QElapsedTimer waited;
    waited.start();
    while (countOn(standby, database, sql) != expected) {
        ASSERT_LT(waited.elapsed(), replayBoundMs) << "the standby did not catch up: " << sql.toStdString();
        QThread::msleep(50);
    }
}

// Two servers, the second a standby of the first, and an alias 报表 listing both, in that order.
struct ServerPair {
    ServerPair()
        : first(), second(first, PostgresServer::Standby{}), database(first, {row(QStringLiteral("a"), 1)})
    {
        db::ServerSettings settings = first.settings();
        settings.host = first.socketFolder() + QLatin1Char(',') + second.socketFolder();
        settings.port = QStringLiteral("%1,%2").arg(first.port()).arg(second.port());
        settings.dbname = database.databaseName();
        testsupport::writeServerAliasFile(folder.filePath(QStringLiteral("databases.ini")), LayoutTable::alias(),
                                          settings);
        session = std::make_unique<db::Session>(folder.filePath(QStringLiteral("databases.ini")));
        waitForReplay(second, database.databaseName(), QStringLiteral("SELECT count(*) FROM item"), 1);
    }

    std::unique_ptr<TTable> openTable()
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(QStringLiteral("Table2"));
        table->setSession(session.get());
        table->setDatabaseName(LayoutTable::alias());
        table->setTableName(LayoutTable::tableName());
        table->open();
        return table;
    }

    PostgresServer first;
    PostgresServer second;
    testsupport::ServerLayoutDatabase database;
    QTemporaryDir folder;
    std::unique_ptr<db::Session> session;
};

void typeNewRow(TTable &table, const QString &name)
{
    table.append();
    field(table, "项目").setText(name);
    field(table, "是否打印").setText(QStringLiteral("True"));
}

// What a standby says to a write; the log of a server that was never sent one has none.
const QString readOnlyRefusal = QStringLiteral("read-only transaction");

TEST(Failover, PostsGoOnOnThePromotedStandbyAndEveryConfirmedPostIsStoredOnce)
{
    ServerPair pair;
    auto table = pair.openTable();
    const QString name = pair.database.databaseName();
    PostgresServer *primary = &pair.first;
    PostgresServer *standby = &pair.second;
    qint64 confirmed = 1;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 2; ++i) {
            typeNewRow(*table, QStringLiteral("r%1-%2").arg(round).arg(i));
            table->post();
            ++confirmed;
        }
        // Replication here is asynchronous: a primary that fails before its standby has what
        // it committed loses it whatever the program does, which is not what is tested.
        waitForReplay(*standby, name, QStringLiteral("SELECT count(*) FROM item"), confirmed);
        if (round % 2 == 0) {
            primary->stopImmediately();
        } else {
            primary->stop();
        }

        // Between servers: a read says the connection is lost, a post is refused with the
        // values kept, and the standby, read-only still, is sent nothing.
        const QString read = errorOf([&] { table->refresh(); });
        EXPECT_EQ(read, QStringLiteral("Table2 cannot read its rows: the connection to the PostgreSQL server of alias "
                                       "'报表' at host %1, port 5432 was lost; the program will connect again at "
                                       "the next action")
                            .arg(primary->socketFolder()));
        typeNewRow(*table, QStringLiteral("r%1-failover").arg(round));
        const QString refused = errorOf([&] { table->post(); });
        EXPECT_TRUE(refused.startsWith(QStringLiteral("Table2: the new row could not be written: no PostgreSQL "
                                                      "server of alias '报表' ")))
            << refused.toStdString();
        EXPECT_TRUE(refused.endsWith(QStringLiteral("is read-only (a standby, or a server that came back as one); "
                                                    "your values are kept, post again when a server takes changes")))
            << refused.toStdString();
        EXPECT_EQ(table->state(), DataSetState::Insert);

        standby->promote();
        table->post();
        ++confirmed;
        EXPECT_EQ(table->state(), DataSetState::Browse);
        EXPECT_EQ(countOn(*standby, name, QStringLiteral("SELECT count(*) FROM item")), confirmed);

        // The failed primary comes back as a standby of the new one.
        primary->rejoinAsStandbyOf(*standby);
        std::swap(primary, standby);
    }

    EXPECT_EQ(countOn(*primary, name, QStringLiteral("SELECT count(*) FROM item")), confirmed);
    EXPECT_EQ(countOn(*primary, name, QStringLiteral("SELECT count(DISTINCT \"项目\") FROM item")), confirmed);
    EXPECT_FALSE(pair.first.log().contains(readOnlyRefusal)) << pair.first.log().toStdString();
    EXPECT_FALSE(pair.second.log().contains(readOnlyRefusal)) << pair.second.log().toStdString();
}

// A post whose COMMIT was under way when the primary stopped: stored there and streamed to the
// standby, but never answered. Once the standby is promoted, posting again finds the row there
// and stores nothing more.
TEST(Failover, APostWhoseCommitWasInFlightIsSettledOnThePromotedStandby)
{
    ServerPair pair;
    const QString name = pair.database.databaseName();
    // The primary waits at COMMIT for a synchronous standby that is never there, but only for a
    // transaction that asks for it (the trigger below).
    pair.first.psql(name, QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'nobody_here'"));
    pair.first.psql(name, QStringLiteral("ALTER SYSTEM SET synchronous_commit = 'local'"));
    pair.first.psql(name, QStringLiteral("SELECT pg_reload_conf()"));
    pair.first.psql(name, testsupport::CommitCutter::holdingFunction(QStringLiteral("hold")));
    pair.first.psql(name, QStringLiteral("CREATE CONSTRAINT TRIGGER hold AFTER INSERT ON item DEFERRABLE INITIALLY "
                                         "DEFERRED FOR EACH ROW EXECUTE FUNCTION hold()"));
    auto table = pair.openTable();
    typeNewRow(*table, QStringLiteral("in flight"));

    // The primary stops once the standby has the commit: the program hears nothing back.
    const QString inFlight = QStringLiteral("SELECT count(*) FROM item WHERE \"项目\" = 'in flight'");
    std::thread stopper([&] {
        QElapsedTimer waited;
        waited.start();
        while (countOn(pair.second, name, inFlight) != 1 && waited.elapsed() < replayBoundMs) {
            QThread::msleep(20);
        }
        pair.first.stopImmediately();
    });
    const QString error = errorOf([&] { table->post(); });
    stopper.join();
    EXPECT_TRUE(error.contains(QStringLiteral("so it may or may not be saved"))) << error.toStdString();
    EXPECT_EQ(table->state(), DataSetState::Insert);

    pair.second.promote();
    table->post();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(countOn(pair.second, name, inFlight), 1);
    EXPECT_EQ(countOn(pair.second, name, QStringLiteral("SELECT count(*) FROM item")), 2);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("in flight"));
}

// An alias naming the primary alone. The primary fails, its standby takes over, and the old
// primary comes back as a standby (read-only): a post is refused with a sentence and its values
// kept, the table says why its rows cannot be changed, and the server is sent no write.
TEST(Failover, AServerThatComesBackReadOnlyIsRefusedForWritesWithASentence)
{
    ServerPair pair;
    db::ServerSettings settings = pair.first.settings();
    settings.dbname = pair.database.databaseName();
    QTemporaryDir folder;
    testsupport::writeServerAliasFile(folder.filePath(QStringLiteral("databases.ini")), LayoutTable::alias(),
                                      settings);
    db::Session session(folder.filePath(QStringLiteral("databases.ini")));
    TTable table;
    table.setObjectName(QStringLiteral("Table2"));
    table.setSession(&session);
    table.setDatabaseName(LayoutTable::alias());
    table.setTableName(LayoutTable::tableName());
    table.open();
    table.edit();
    field(table, "项目").setText(QStringLiteral("typed"));

    pair.first.stopImmediately();
    pair.second.promote();
    pair.first.rejoinAsStandbyOf(pair.second);

    EXPECT_EQ(errorOf([&] { table.post(); }),
              QStringLiteral("Table2: the row with ID 1 could not be written: the PostgreSQL server of alias '报表' "
                             "takes no changes (it is a read-only server); your values are kept, post again when it "
                             "takes changes"));
    EXPECT_EQ(table.state(), DataSetState::Edit);
    EXPECT_EQ(field(table, "项目").asString(), QStringLiteral("typed"));
    table.cancel();
    EXPECT_EQ(field(table, "项目").asString(), QStringLiteral("a"));
    EXPECT_EQ(table.editRefusal(),
              QStringLiteral("the PostgreSQL server of alias '报表' takes no changes (it is a read-only server)"));
    EXPECT_FALSE(pair.first.log().contains(readOnlyRefusal)) << pair.first.log().toStdString();
}

} // namespace
