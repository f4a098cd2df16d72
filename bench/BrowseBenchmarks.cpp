// Goal 2: opening the browse view (the real main window, TForm1) and painting its first
// screen on tables of a thousand and a million rows; the memory that takes over an empty
// table; and the navigator's "last" on a million rows against reading one row with SQLite.
#include "BenchContext.h"
#include "BrowseMeasures.h"
#include "MemoryProbe.h"
#include "ProgramHarness.h"
#include "SqliteFloor.h"
#include "Unit1.h"

#include <chrono>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The database is fetched before measuring, so writing a million rows on first use stays out of
// the figure. The old fixture goes first because its windows hold the one application object
// allowed.
void firstScreen(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const BenchDatabase &database = context.database(rows);
        measureFirstScreen(state, rows, [&] { return ProgramHarness(database, ProgramHarness::Windows::MainOnly); });
    });
}

// Times SQLite alone reading as many rows as the real window can show, which gives the browse
// view's opening something to be compared with.
void firstScreenFloor(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const BenchDatabase &database = context.database(rows);
        int capacity = 0;
        {
            // The real window is opened just to learn how many rows fit, and the scope destroys it
            // before the timing starts.
            ProgramHarness harness(database, ProgramHarness::Windows::MainOnly);
            harness.showFirstScreen();
            capacity = harness.main().DBGrid1->visibleRowCapacity();
        }
        SqliteFloor floor(database.databasePath());
        int read = 0;
        for (auto _ : state) {
            read = floor.readFirstRows(capacity);
        }
        // Using the checksum keeps the compiler from dropping the reads as unused work.
        benchmark::DoNotOptimize(floor.checksum());
        // A table smaller than the screen gives all its rows: with room for 20, 1000 rows give 20
        // and 5 rows give 5.
        require(read == std::min<qint64>(capacity, rows), QStringLiteral("The floor read %1 rows").arg(read));
        state.counters["rows_shown"] = read;
    });
}

// The table is generated before the probe starts, so the memory spent on writing it is not taken
// for the window's own growth.
void browseMemory(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const BenchDatabase &database = context.database(rows);
        measureBrowseMemory(state, [&] { return ProgramHarness(database, ProgramHarness::Windows::MainOnly); });
    });
}

// A main window already painted and settled, kept as a fixture so that the library's repeated
// calls of one benchmark body, made to find an iteration count, do not open it anew.
class ShownBrowseView {
public:
    explicit ShownBrowseView(const BenchDatabase &database) : harness(database, ProgramHarness::Windows::MainOnly)
    {
        harness.showFirstScreen();
        ProgramHarness::settle();
    }
    ProgramHarness harness;
};

// Times the click on "last" alone. Every pass first returns to the first row and lets the event
// loop settle, both outside the clock, so that each timed click makes the full move and no
// leftover work falls into it.
void navigatorLast(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        ShownBrowseView &view = context.fixture<ShownBrowseView>(benchName("browse", rows), [&context, rows] {
            return std::make_unique<ShownBrowseView>(context.database(rows));
        });
        TForm1 &form = view.harness.main();
        double repaint = 0;
        for (auto _ : state) {
            form.DBNavigator1->click(TDBNavigator::nbFirst);
            ProgramHarness::settle();
            const Clock::time_point start = Clock::now();
            form.DBNavigator1->click(TDBNavigator::nbLast);
            const Clock::time_point moved = Clock::now();
            // Only the time handed over here counts, because the benchmark is registered with
            // UseManualTime.
            state.SetIterationTime(secondsBetween(start, moved));
            // The repaint the move asked for, for information.
            ProgramHarness::settle();
            repaint += secondsBetween(moved, Clock::now());
        }
        // The generated rows' keys run from 1, so the last row's key equals the row count. The
        // check comes after the loop and costs no measured time.
        require(form.Table2->currentKey() == rows,
                QStringLiteral("The navigator's last did not reach row %1").arg(rows));
        // The mean per pass in microseconds: 0.02 s of repaints over 100 passes gives 200.
        state.counters["repaint_after_us"] = 1e6 * repaint / double(state.iterations());
    });
}

// Reads the last row straight through SQLite, without window or navigator, as the floor for
// navigatorLast().
void navigatorFloor(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        SqliteFloor floor(context.database(rows).databasePath());
        bool read = false;
        for (auto _ : state) {
            read = floor.readLastRow();
        }
        benchmark::DoNotOptimize(floor.checksum());
        require(read, QStringLiteral("The floor read no row"));
    });
}

} // namespace

// The names given here are the keys GoalReporter::printGoals() looks up; a name changed on one
// side alone turns its goal into "not run". The lambdas keep a reference to `context`, which must
// therefore live until the benchmarks have run.
void registerBrowseBenchmarks(BenchContext &context)
{
    for (const qint64 rows : {qint64(1000), qint64(1000000)}) {
        benchmark::RegisterBenchmark(benchName("browse_first_screen", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { firstScreen(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->UseManualTime();
        benchmark::RegisterBenchmark(benchName("browse_first_screen_floor", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { firstScreenFloor(state, context, rows); })
            ->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    // The run on 0 rows is the baseline that printGoals() subtracts from the run on a million. One
    // iteration is enough, since the result is a memory peak and not a time.
    for (const qint64 rows : {qint64(0), qint64(1000000)}) {
        benchmark::RegisterBenchmark(benchName("browse_memory", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { browseMemory(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    benchmark::RegisterBenchmark("navigator_last/1000000",
                                 [&context](benchmark::State &state) { navigatorLast(state, context, 1000000); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime();
    benchmark::RegisterBenchmark("navigator_floor_read_row/1000000",
                                 [&context](benchmark::State &state) { navigatorFloor(state, context, 1000000); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
}

} // namespace bench
