// The browse view and a post over a layout table on a PostgreSQL server: a server of the run's
// own (initdb in a scratch folder, a Unix socket, as the tests make it), the same generated
// rows as the file benchmarks, and the same measures: the first screen on a thousand and a
// million rows, the memory that takes, the navigator's "last", and one post's round trip next to
// the same post on a file. And, on a server of its own that counts its statements, what one post
// costs the server with the watch trigger, and how soon another session's UPDATE shows in the
// grid.
#include "BenchContext.h"
#include "BrowseMeasures.h"
#include "MemoryProbe.h"
#include "ProgramHarness.h"
#include "Unit1.h"
#include "WireCounter.h"

#include "AliasConfig.h"
#include "PgConnection.h"
#include "PgDatabase.h"
#include "PgResult.h"
#include "PostgresServer.h"
#include "Session.h"
#include "TDBGrid.h"
#include "TTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <libpq-fe.h>

#include <chrono>
#include <algorithm>
#include <iostream>
#include <map>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A database of its own on the run's server holding the layout table with `rows` generated
// rows (the same as generatedRow() makes, written by the server itself), and an alias
// configuration naming it.
class ServerDatabase {
public:
    ServerDatabase(testsupport::PostgresServer &server, qint64 rows) : m_settings(server.settings())
    {
        m_settings.dbname = QStringLiteral("bench_%1").arg(rows);
        {
            db::PgConnection admin(QStringLiteral("admin"), server.settings());
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(admin.quoteIdentifier(m_settings.dbname)));
            admin.exec(QStringLiteral("CREATE DATABASE %1").arg(admin.quoteIdentifier(m_settings.dbname)));
        }
        db::PgConnection connection(LayoutTable::alias(), m_settings);
        LayoutTable::createLayoutTable(connection, {});
        connection.exec(QStringLiteral(
                            "INSERT INTO \"item\" (\"项目\", \"com\", \"line\", \"内容\", \"是否打印\") "
                            "SELECT (ARRAY['项目', 'com', 'ID', 'line', '是否打印', '内容'])[i % 6 + 1], "
                            "8 + (i * 37) % 600, i % 50, '第' || (i + 1) || '行', i % 7 <> 0 "
                            "FROM generate_series(0, $1::bigint - 1) AS i"),
                        {rows});
        connection.exec(QStringLiteral("VACUUM ANALYZE \"item\""));
        db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(m_dir.filePath(QStringLiteral("databases.ini")));
        config.setDriverAlias(LayoutTable::alias(), QStringLiteral("postgresql"), m_settings.given());
        config.save();
        m_configPath = config.filePath();
    }

    std::unique_ptr<db::Session> session() const { return std::make_unique<db::Session>(m_configPath); }
    const db::ServerSettings &settings() const { return m_settings; }

    // A session whose alias reaches the same database through `host` (a relay's socket folder).
    std::unique_ptr<db::Session> sessionThrough(const QString &host) const
    {
        db::ServerSettings settings = m_settings;
        settings.host = host;
        db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(m_dir.filePath(QStringLiteral("relayed.ini")));
        config.setDriverAlias(LayoutTable::alias(), QStringLiteral("postgresql"), settings.given());
        config.save();
        return std::make_unique<db::Session>(config.filePath());
    }

private:
    QTemporaryDir m_dir;
    db::ServerSettings m_settings;
    QString m_configPath;
};

// The run's server and its databases, made on first use and gone with stopServer().
std::unique_ptr<testsupport::PostgresServer> server;
std::map<qint64, std::unique_ptr<ServerDatabase>> databases;

const ServerDatabase &serverDatabase(qint64 rows)
{
    if (!server) {
        server = std::make_unique<testsupport::PostgresServer>();
    }
    std::unique_ptr<ServerDatabase> &slot = databases[rows];
    if (!slot) {
        slot = std::make_unique<ServerDatabase>(*server, rows);
    }
    return *slot;
}

void firstScreen(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const ServerDatabase &database = serverDatabase(rows);
        measureFirstScreen(state, rows,
                           [&] { return ProgramHarness(database.session(), ProgramHarness::Windows::MainOnly); });
    });
}

// The program's start-up on a server alias: both windows made as the program makes them, the
// main window shown and painted. Timed, and counted on the wire: the round trips and the
// sessions the server saw until the first paint.
void startupRoundTrips(benchmark::State &state, BenchContext &context)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const ServerDatabase &database = serverDatabase(1000);
        WireCounter counter(server->socketFolder(), server->port());
        long roundTrips = 0;
        long sessions = 0;
        for (auto _ : state) {
            counter.reset();
            const Clock::time_point start = Clock::now();
            ProgramHarness harness(database.sessionThrough(counter.socketFolder()),
                                   ProgramHarness::Windows::MainAndReport);
            require(harness.showFirstScreen() > 0, QStringLiteral("The main window was not painted"));
            state.SetIterationTime(secondsBetween(start, Clock::now()));
            roundTrips = counter.roundTrips();
            sessions = counter.sessions();
        }
        state.counters["round_trips"] = double(roundTrips);
        state.counters["sessions"] = double(sessions);
    });
}

void browseMemory(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const ServerDatabase &database = serverDatabase(rows);
        measureBrowseMemory(state, [&] { return ProgramHarness(database.session(), ProgramHarness::Windows::MainOnly); });
    });
}

class ShownBrowseView {
public:
    explicit ShownBrowseView(std::unique_ptr<db::Session> session)
        : harness(std::move(session), ProgramHarness::Windows::MainOnly)
    {
        harness.showFirstScreen();
        ProgramHarness::settle();
    }
    ProgramHarness harness;
};

void navigatorLast(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        ShownBrowseView &view = context.fixture<ShownBrowseView>(benchName("server_browse", rows), [rows] {
            return std::make_unique<ShownBrowseView>(serverDatabase(rows).session());
        });
        TForm1 &form = view.harness.main();
        for (auto _ : state) {
            form.DBNavigator1->click(TDBNavigator::nbFirst);
            ProgramHarness::settle();
            const Clock::time_point start = Clock::now();
            form.DBNavigator1->click(TDBNavigator::nbLast);
            state.SetIterationTime(secondsBetween(start, Clock::now()));
            ProgramHarness::settle();
        }
        require(form.Table2->currentKey() == rows,
                QStringLiteral("The navigator's last did not reach row %1").arg(rows));
    });
}

// Sets the current row's 内容 and posts it; the edit and the post are the iteration's time.
void timedPost(benchmark::State &state, TTable &table, TField &content, const QString &text)
{
    const Clock::time_point start = Clock::now();
    table.edit();
    content.setText(text);
    table.post();
    state.SetIterationTime(secondsBetween(start, Clock::now()));
    require(table.state() == DataSetState::Browse && content.asString() == text,
            QStringLiteral("The post of \"%1\" did not go through").arg(text));
}

// One post through the browse view's table: edit, set 内容, post (the write, its commit and
// the row read back), on the server or on a WAL file of the same rows.
void postRoundTrip(benchmark::State &state, BenchContext &context, bool onServer)
{
    runGuarded(state, context, [&] {
        const std::string key = onServer ? "server_post" : "file_post";
        ShownBrowseView &view = context.fixture<ShownBrowseView>(key, [&context, onServer] {
            return std::make_unique<ShownBrowseView>(onServer ? serverDatabase(1000).session()
                                                              : context.database(1000).session());
        });
        TTable &table = *view.harness.main().Table2;
        TField &content = *table.fieldByName(LayoutTable::contentField());
        qint64 posts = 0;
        for (auto _ : state) {
            const QString text = QStringLiteral("改%1").arg(++posts);
            timedPost(state, table, content, text);
        }
    });
}


// A server of its own whose statements are counted by the server itself: pg_stat_statements
// loaded at start, tracking statements run inside functions too (the trigger's), with a
// database of 1,000 rows whose table has the watch trigger "reportpad-db watch" installs.
class CountingServer {
public:
    CountingServer()
    {
        {
            db::PgConnection admin(QStringLiteral("admin"), m_server.settings());
            admin.exec(QStringLiteral("ALTER SYSTEM SET shared_preload_libraries = 'pg_stat_statements'"));
        }
        m_server.stop();
        m_server.start();
        {
            db::PgConnection admin(QStringLiteral("admin"), m_server.settings());
            admin.exec(QStringLiteral("ALTER SYSTEM SET pg_stat_statements.track = 'all'"));
            admin.exec(QStringLiteral("SELECT pg_reload_conf()"));
        }
        m_database = std::make_unique<ServerDatabase>(m_server, 1000);
        db::PgConnection owner(LayoutTable::alias(), m_database->settings());
        owner.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
        db::pg::PgDatabase::installWatch(owner, QStringLiteral("public"), LayoutTable::tableName());
        m_channel = QStringLiteral("reportpad_table_")
            + owner.exec(QStringLiteral("SELECT 'item'::regclass::oid::text")).text(0, 0);
    }

    const ServerDatabase &database() const { return *m_database; }
    // A session of the bench's own on the database, apart from the program's.
    std::unique_ptr<db::PgConnection> session() const
    {
        return std::make_unique<db::PgConnection>(QStringLiteral("observer"), m_database->settings());
    }
    const QString &channel() const { return m_channel; }

private:
    testsupport::PostgresServer m_server;
    std::unique_ptr<ServerDatabase> m_database;
    QString m_channel;
};

// Made on first use and gone with stopServerBenchmarks(), while the application still runs.
std::unique_ptr<CountingServer> counting;

CountingServer &countingServer()
{
    if (!counting) {
        counting = std::make_unique<CountingServer>();
    }
    return *counting;
}

// The column of the grid titled `title`; -1 when there is none.
int gridColumn(const TDBGrid &grid, const QString &title)
{
    for (int i = 0; i < grid.model()->columnCount(); ++i) {
        if (static_cast<const QAbstractItemModel *>(grid.model())->headerData(i, Qt::Horizontal).toString() == title) {
            return i;
        }
    }
    return -1;
}

// Notifications the server delivered to `listener` since the last call.
int notificationsFor(db::PgConnection &listener)
{
    PQconsumeInput(listener.handle());
    int count = 0;
    while (PGnotify *notification = PQnotifies(listener.handle())) {
        ++count;
        PQfreemem(notification);
    }
    return count;
}

// Posts through the shown main window over the counting server, and then what the server
// counted for them: statements the sessions ran at top level and inside functions (the
// trigger's pg_notify), from pg_stat_statements, and notifications on the table's channel, as a
// session of the bench's own that listens there received them. Each per post.
void workPerPost(benchmark::State &state, BenchContext &context)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        CountingServer &own = countingServer();
        ShownBrowseView view(own.database().session());
        TTable &table = *view.harness.main().Table2;
        TField &content = *table.fieldByName(LayoutTable::contentField());
        std::unique_ptr<db::PgConnection> listener = own.session();
        listener->exec(QStringLiteral("LISTEN ") + listener->quoteIdentifier(own.channel()));
        std::unique_ptr<db::PgConnection> observer = own.session();
        // What opening the window cost is not a post's.
        ProgramHarness::settle();
        observer->exec(QStringLiteral("SELECT pg_stat_statements_reset()"));
        notificationsFor(*listener);

        qint64 posts = 0;
        for (auto _ : state) {
            const QString text = QStringLiteral("计%1").arg(++posts);
            timedPost(state, table, content, text);
        }
        // The notifications of the last posts are on their way once their commits returned.
        int notifications = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2000) {
            notifications += notificationsFor(*listener);
            if (notifications >= posts) {
                QThread::msleep(200);  // and none beyond them
                notifications += notificationsFor(*listener);
                break;
            }
            QThread::msleep(10);
        }
        const db::PgResult counted = observer->exec(
            QStringLiteral("SELECT s.toplevel, s.calls, s.query FROM pg_stat_statements s JOIN pg_database d ON "
                           "d.oid = s.dbid WHERE d.datname = current_database() AND s.query NOT LIKE "
                           "'%pg_stat_statements%' ORDER BY s.toplevel DESC, s.calls DESC"));
        double topLevel = 0;
        double nested = 0;
        static bool shown = false;
        for (int row = 0; row < counted.rowCount(); ++row) {
            const double calls = counted.text(row, 1).toDouble();
            (counted.text(row, 0) == QStringLiteral("t") ? topLevel : nested) += calls;
            if (!shown) {
                std::cerr << "  " << (counted.text(row, 0) == QStringLiteral("t") ? "top" : "nested") << " "
                          << calls / double(posts) << " per post: "
                          << counted.text(row, 2).simplified().left(110).toStdString() << "\n";
            }
        }
        shown = true;
        state.counters["statements_per_post"] = topLevel / double(posts);
        state.counters["trigger_statements_per_post"] = nested / double(posts);
        state.counters["notifications_per_post"] = double(notifications) / double(posts);
        require(notifications == posts, QStringLiteral("%1 posts, but %2 notifications reached the listener")
                                            .arg(posts)
                                            .arg(notifications));
    });
}

// Another session changes the row the grid shows first (an UPDATE, committed, as psql runs it),
// and the time runs from its commit's answer until the grid's cell shows the new value: the
// trigger's notification, the watch's next look (it looks every TTable::watchIntervalMs), and
// the re-read.
void updateToGrid(benchmark::State &state, BenchContext &context)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        CountingServer &own = countingServer();
        ShownBrowseView view(own.database().session());
        TDBGrid &grid = *view.harness.main().DBGrid1;
        const int column = gridColumn(grid, QStringLiteral("项目"));
        require(column >= 0, QStringLiteral("The grid has no column 项目"));
        std::unique_ptr<db::PgConnection> psql = own.session();
        // The row the grid shows first.
        const qint64 key = psql->exec(QStringLiteral("SELECT min(\"ID\") FROM item")).text(0, 0).toLongLong();
        const QAbstractItemModel &model = *grid.model();
        const auto cell = [&] { return model.data(model.index(0, column)).toString(); };
        qint64 updates = 0;
        double slowest = 0;
        for (auto _ : state) {
            const QString value = QStringLiteral("控制台%1").arg(++updates);
            psql->exec(QStringLiteral("UPDATE item SET \"项目\" = $1 WHERE \"ID\" = $2"), {value, key});
            const Clock::time_point start = Clock::now();
            QElapsedTimer bound;
            bound.start();
            while (cell() != value && bound.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            const double seconds = secondsBetween(start, Clock::now());
            require(cell() == value, QStringLiteral("The grid did not show \"%1\" within 10 s").arg(value));
            state.SetIterationTime(seconds);
            slowest = std::max(slowest, seconds);
        }
        state.counters["slowest_ms"] = slowest * 1000;
    });
}

} // namespace

void stopServerBenchmarks()
{
    counting.reset();
    databases.clear();
    server.reset();
}

void registerServerBenchmarks(BenchContext &context)
{
    for (const qint64 rows : {qint64(1000), qint64(1000000)}) {
        benchmark::RegisterBenchmark(benchName("server_browse_first_screen", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { firstScreen(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    benchmark::RegisterBenchmark("server_startup_round_trips",
                                 [&context](benchmark::State &state) { startupRoundTrips(state, context); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    for (const qint64 rows : {qint64(0), qint64(1000000)}) {
        benchmark::RegisterBenchmark(benchName("server_browse_memory", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { browseMemory(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::RegisterBenchmark(benchName("server_navigator_last", 1000000).c_str(),
                                 [&context](benchmark::State &state) { navigatorLast(state, context, 1000000); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime();
    benchmark::RegisterBenchmark("server_post_round_trip",
                                 [&context](benchmark::State &state) { postRoundTrip(state, context, true); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime();
    benchmark::RegisterBenchmark("file_post_round_trip",
                                 [&context](benchmark::State &state) { postRoundTrip(state, context, false); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime();
    benchmark::RegisterBenchmark("server_work_per_post_with_trigger",
                                 [&context](benchmark::State &state) { workPerPost(state, context); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);
    benchmark::RegisterBenchmark("server_psql_update_to_grid",
                                 [&context](benchmark::State &state) { updateToGrid(state, context); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
}

} // namespace bench
