// The browse view and a post over a layout table on a PostgreSQL server: a server of the run's
// own (initdb in a scratch folder, a Unix socket, as the tests make it), the same generated
// rows as the file benchmarks, and the same measures: the first screen on a thousand and a
// million rows, the memory that takes, the navigator's "last", and one post's round trip next to
// the same post on a file.
#include "BenchContext.h"
#include "BrowseMeasures.h"
#include "MemoryProbe.h"
#include "ProgramHarness.h"
#include "Unit1.h"
#include "WireCounter.h"

#include "AliasConfig.h"
#include "PgConnection.h"
#include "PostgresServer.h"
#include "Session.h"
#include "TTable.h"

#include <QTemporaryDir>

#include <chrono>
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
            const Clock::time_point start = Clock::now();
            table.edit();
            content.setText(text);
            table.post();
            state.SetIterationTime(secondsBetween(start, Clock::now()));
            require(table.state() == DataSetState::Browse && content.asString() == text,
                    QStringLiteral("The post of \"%1\" did not go through").arg(text));
        }
    });
}

} // namespace

void stopServerBenchmarks()
{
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
}

} // namespace bench
