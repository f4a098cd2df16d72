#pragma once

// The browse view's measures, the same over a file and over a server alias: what differs is
// only how the main window reaches its database, which `open` supplies (it returns the
// ProgramHarness of a main window alone).

#include "BenchContext.h"
#include "MemoryProbe.h"
#include "ProgramHarness.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench {

// The main window opened and its first screen painted; checks that the screen shows as many
// rows as fit (or all of a small table).
template <typename Open>
void measureFirstScreen(benchmark::State &state, qint64 rows, Open open)
{
    using Clock = std::chrono::steady_clock;
    int shown = 0;
    int capacity = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ProgramHarness harness = open();
        const qint64 pixels = harness.showFirstScreen();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        require(pixels > 0, QStringLiteral("The main window painted nothing"));
        shown = harness.main().DBGrid1->model()->rowCount();
        capacity = harness.main().DBGrid1->visibleRowCapacity();
    }
    require(shown == std::min<qint64>(capacity, rows),
            QStringLiteral("The first screen shows %1 rows; %2 fit").arg(shown).arg(capacity));
    state.counters["rows_shown"] = shown;
}

// The peak resident memory the open, painted and settled main window adds.
template <typename Open>
void measureBrowseMemory(benchmark::State &state, Open open)
{
    MemoryProbe probe;
    qint64 growth = 0;
    for (auto _ : state) {
        require(probe.start(), QStringLiteral("The peak resident size cannot be reset through /proc/self/clear_refs"));
        ProgramHarness harness = open();
        harness.showFirstScreen();
        ProgramHarness::settle();
        growth = probe.growth();
    }
    state.counters["peak_growth_bytes"] = double(growth);
}

} // namespace bench
