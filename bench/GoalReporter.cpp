/*
 * Gathers the figures of a benchmark run and then judges them against fixed limits in a Markdown
 * table. ReportRuns() stores seconds per iteration and counters under the benchmark's registered
 * name while the run goes on; printGoals() must come after it and looks them up by the same names.
 * A benchmark that did not run or failed yields an empty optional, which passes through the
 * arithmetic helpers and ends as "not run" in the table. Goals without a figure are counted
 * together with the missed ones.
 */
#include "GoalReporter.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <vector>

namespace bench {

namespace {

std::string duration(std::optional<double> seconds)
{
    if (!seconds) {
        return "not run";
    }
    std::ostringstream text;
    text << std::setprecision(3);
    const double s = *seconds;
    if (s >= 1) {
        text << s << " s";
    } else if (s >= 1e-3) {
        text << s * 1e3 << " ms";
    } else if (s >= 1e-6) {
        text << s * 1e6 << " µs";
    } else {
        text << s * 1e9 << " ns";
    }
    return text.str();
}

// The unit is chosen by magnitude, because a difference of two peaks can be negative: -2048
// becomes "-2 KiB".
std::string bytes(std::optional<double> value)
{
    if (!value) {
        return "not run";
    }
    std::ostringstream text;
    text << std::setprecision(3);
    const double b = *value;
    if (std::abs(b) >= 1024.0 * 1024.0) {
        text << b / (1024.0 * 1024.0) << " MiB";
    } else if (std::abs(b) >= 1024.0) {
        text << b / 1024.0 << " KiB";
    } else {
        text << b << " B";
    }
    return text.str();
}

// A missing ratio is a dash and not "not run", since informational lines may have no ratio at all.
std::string ratio(std::optional<double> value)
{
    if (!value) {
        return "—";
    }
    std::ostringstream text;
    text << std::setprecision(3) << *value << "×";
    return text.str();
}

// A zero divisor counts as a missing figure, so a floor of 0 gives no ratio instead of an infinite
// one, and a goal resting on it is counted as not measured.
std::optional<double> divided(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b || *b == 0) {
        return std::nullopt;
    }
    return *a / *b;
}

// Turns a whole run's time into a cost per row: 0.2 s for 100,000 rows is 2 µs. A missing time
// stays missing.
std::optional<double> perRow(std::optional<double> seconds, double rows)
{
    return seconds ? std::optional<double>(*seconds / rows) : std::nullopt;
}

// One row of the table as finished text. printGoals() fills it by position, so the members must
// keep the order of the table's columns.
struct Line {
    std::string measure;
    std::string figure;
    std::string floor;
    std::string ratio;
    std::string goal;
    std::string met;
};

// "yes"/"no" for a goal; "not run" when its figures are missing.
std::string judged(std::optional<double> value, double limit, int &missed)
{
    // A goal without a figure counts as missed, so a filtered or failed run cannot look like a
    // full success.
    if (!value) {
        ++missed;
        return "not run";
    }
    // The limit itself still passes. Goals on whole bytes that are worded with "<" therefore hand
    // in their limit less 1.
    if (*value <= limit) {
        return "yes";
    }
    ++missed;
    return "**no**";
}

} // namespace

// Called by the library during the run with finished results, possibly several times, so the
// results add up in m_results.
void GoalReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregates over repetitions, such as mean and median, are left out; they would overwrite
        // the figures of the measured run.
        if (run.run_type != Run::RT_Iteration) {
            continue;
        }
        Result result;
        if (run.error_occurred) {
            result.error = run.error_message;
        } else if (run.iterations > 0) {
            // The accumulated time is in seconds over all iterations, whatever unit the benchmark
            // displays, and holds the manual time where UseManualTime is set. 0.5 s in 200
            // iterations is stored as 0.0025.
            result.seconds = run.real_accumulated_time / double(run.iterations);
        }
        for (const auto &[name, counter] : run.counters) {
            result.counters[name] = counter.value;
        }
        // function_name lacks the suffixes the library adds for display, such as "/iterations:1"
        // or "/real_time", so the key is the name given at registration. With repetitions, the
        // last one stays.
        m_results[run.run_name.function_name] = result;
    }
    // The base class gets the full list, aggregates and failures included, so the usual console
    // output is kept.
    ConsoleReporter::ReportRuns(runs);
}

// Treats a failed benchmark like one that never ran, so its partial figures cannot reach a goal;
// printGoals() lists the error itself from m_results.
const GoalReporter::Result *GoalReporter::find(const std::string &name) const
{
    const auto found = m_results.find(name);
    return found == m_results.end() || !found->second.error.empty() ? nullptr : &found->second;
}

std::optional<double> GoalReporter::seconds(const std::string &name) const
{
    const Result *result = find(name);
    return result ? std::optional<double>(result->seconds) : std::nullopt;
}

// Empty as well when the benchmark ran but did not set this counter.
std::optional<double> GoalReporter::counter(const std::string &name, const std::string &counter) const
{
    const Result *result = find(name);
    if (!result) {
        return std::nullopt;
    }
    const auto found = result->counters.find(counter);
    return found == result->counters.end() ? std::nullopt : std::optional<double>(found->second);
}

// Builds all lines first, while `missed` is counted up through judged(), then prints the table,
// the errors and the total. Returns the number of goals missed or not measured.
int GoalReporter::printGoals(std::ostream &out) const
{
    int missed = 0;
    std::vector<Line> lines;

    // 1. The preview's build, per layout row, against drawing the same strings.
    for (const double rows : {10.0, 1000.0, 10000.0, 100000.0}) {
        // The cast gives "1000" as in the benchmark's name; to_string of the double would give
        // "1000.000000" and find nothing.
        const std::string n = std::to_string((long long)rows);
        const auto figure = perRow(seconds("preview_build/" + n), rows);
        const auto floor = perRow(seconds("preview_floor/" + n), rows);
        // The 10-row line is for information: it skips judged(), so it cannot add to the missed
        // goals.
        const bool goal = rows >= 1000;
        lines.push_back({"Preview build per row, " + n + " rows", duration(figure), duration(floor),
                         ratio(divided(figure, floor)), goal ? "≤ 1.5× floor" : "(information)",
                         goal ? judged(divided(figure, floor), 1.5, missed) : "—"});
    }
    {
        // Tests that the build grows linearly by comparing costs per row. 0.3 s for 100,000 rows
        // is 3 µs and 2.5 ms for 1,000 rows is 2.5 µs, a ratio of 1.2 that meets the goal.
        const auto big = perRow(seconds("preview_build/100000"), 100000.0);
        const auto small = perRow(seconds("preview_build/1000"), 1000.0);
        lines.push_back({"Preview build per row, 100,000 rows vs 1,000 rows (linear)", duration(big), duration(small),
                         ratio(divided(big, small)), "≤ 1.5×", judged(divided(big, small), 1.5, missed)});
    }
    for (const double rows : {10.0, 1000.0, 10000.0, 100000.0}) {
        const std::string n = std::to_string((long long)rows);
        // The benchmark supplies the value per element as its own counter; the limit of 512 bytes
        // is the 0.5 KiB named in the goal.
        const auto perElement = counter("preview_memory/" + n, "bytes_per_element");
        const bool goal = rows >= 1000;
        lines.push_back({"Preview peak memory per element, " + n + " rows (" + bytes(counter("preview_memory/" + n, "peak_growth_bytes")) + " in all)",
                         bytes(perElement), "—", "—", goal ? "≤ 0.5 KiB" : "(information)",
                         goal ? judged(perElement, 512.0, missed) : "—"});
    }
    {
        const auto first = seconds("preview_first_page/100000");
        lines.push_back({"Preview of 100,000 rows: Button1Click to the first page painted in the window", duration(first),
                         "—", "—", "≤ 1 s", judged(first, 1.0, missed)});
        // The floor: Qt's raster drawing only what the step shows, the calls the step hands it.
        const auto cpu = counter("preview_zoom_step/100000", "cpu_seconds_per_step");
        // Figure and floor are both CPU seconds from counters; the wall time appears only in the
        // line's text and is not judged.
        const auto floor = counter("preview_zoom_floor/100000", "cpu_seconds_per_step");
        lines.push_back({"One zoom step at 100,000 rows from fit page (every element on screen), CPU time of the step + "
                         "the repaint it causes (wall: " + duration(seconds("preview_zoom_step/100000")) +
                             "; floor: the raster drawing what the step draws)",
                         duration(cpu), duration(floor), ratio(divided(cpu, floor)), "≤ 50 ms", judged(cpu, 0.05, missed)});
        // Here the floor becomes the figure: if the raster alone needs more than 50 ms, the goal
        // above is out of reach however little the program adds.
        lines.push_back({"The fit-page step's floor: Qt's raster drawing the boxes and glyphs the step draws, CPU (floor: "
                         "its boxes alone)",
                         duration(floor), duration(counter("preview_zoom_floor_boxes/100000", "cpu_seconds_per_step")),
                         "—", "(information: the goal needs it ≤ 50 ms)", "—"});
        const auto cpu400 = counter("preview_zoom_step_400/100000", "cpu_seconds_per_step");
        const auto floor400 = counter("preview_zoom_floor_400/100000", "cpu_seconds_per_step");
        lines.push_back({"One zoom step at 100,000 rows from 400 % at the page's corner, CPU time of the step + the "
                         "repaint it causes (wall: " + duration(seconds("preview_zoom_step_400/100000")) +
                             "; floor: the raster drawing what the step draws)",
                         duration(cpu400), duration(floor400), ratio(divided(cpu400, floor400)), "≤ 50 ms",
                         judged(cpu400, 0.05, missed)});
    }

    {
        // Both runs differ in the length of the last row's text, so the ratio shows whether the
        // time to the first page depends on text that long.
        const auto longText = seconds("preview_last_text/5000000");
        const auto shortText = seconds("preview_last_text/50");
        lines.push_back({"Preview to the page painted, last row's text 5,000,000 characters vs 50 (peak " +
                             bytes(counter("preview_last_text/5000000", "peak_growth_bytes")) + " vs " +
                             bytes(counter("preview_last_text/50", "peak_growth_bytes")) + ")",
                         duration(longText), duration(shortText), ratio(divided(longText, shortText)), "< 2×",
                         judged(divided(longText, shortText), 2.0, missed)});
    }

    // 2. The browse view.
    for (const std::string n : {"1000", "1000000"}) {
        const auto figure = seconds("browse_first_screen/" + n);
        const auto floor = seconds("browse_first_screen_floor/" + n);
        lines.push_back({"Browse view open + first screen painted, " + n + " rows (floor: SQLite reads the screen's rows)",
                         duration(figure), duration(floor), ratio(divided(figure, floor)), "(information)", "—"});
    }
    // The browse view's two goals, on a file and on a server alike: `prefix` names the runs
    // ("" or "server_"), `title` starts the lines.
    const auto browseGoals = [&](const std::string &prefix, const std::string &title) {
        // Only the growth between the two table sizes is judged, not the absolute times, which
        // makes the same goal usable for a file and a server.
        const auto big = seconds(prefix + "browse_first_screen/1000000");
        const auto small = seconds(prefix + "browse_first_screen/1000");
        lines.push_back({title + " first screen, 1,000,000 rows vs 1,000 rows", duration(big), duration(small),
                         ratio(divided(big, small)), "≤ 2×", judged(divided(big, small), 2.0, missed)});
        const auto million = counter(prefix + "browse_memory/1000000", "peak_growth_bytes");
        const auto empty = counter(prefix + "browse_memory/0", "peak_growth_bytes");
        std::optional<double> over;
        // The difference needs both runs; with one missing the goal is not measured. Peaks of 90
        // MiB and 60 MiB give 30 MiB over the empty table.
        if (million && empty) {
            over = *million - *empty;
        }
        lines.push_back({title + " view peak memory, 1,000,000 rows over an empty table", bytes(over),
                         bytes(empty) + " (empty table)", "—", "< 64 MiB", judged(over, 64.0 * 1024 * 1024 - 1, missed)});
    };
    {
        browseGoals("", "Browse");
        const auto last = seconds("navigator_last/1000000");
        const auto row = seconds("navigator_floor_read_row/1000000");
        lines.push_back({"Navigator \"last\", 1,000,000 rows (floor: SQLite reads the last row)", duration(last),
                         duration(row), ratio(divided(last, row)), "≤ 10× floor", judged(divided(last, row), 10.0, missed)});
    }

    // 3. Start-up.
    {
        const auto program = seconds("startup_program");
        const auto floor = seconds("startup_floor_empty_window");
        lines.push_back({"Start-up to the main window painted, sample database (floor: empty Qt window)",
                         duration(program), duration(floor), ratio(divided(program, floor)), "≤ 1.5× floor",
                         judged(divided(program, floor), 1.5, missed)});
    }

    // 4. A post through the browse view.
    {
        const auto full = seconds("post_synchronous_full");
        const auto normal = seconds("post_synchronous_normal");
        lines.push_back({"Edit a cell + post, WAL + synchronous=FULL (as shipped; floor: the same with synchronous=NORMAL)",
                         duration(full), duration(normal), ratio(divided(full, normal)), "(information)", "—"});
        const auto rollbackFull = seconds("post_rollback_synchronous_full");
        const auto rollbackNormal = seconds("post_rollback_synchronous_normal");
        lines.push_back({"Edit a cell + post, rollback journal + synchronous=FULL (a file made at the sqlite3 shell; "
                         "floor: the same with synchronous=NORMAL)",
                         duration(rollbackFull), duration(rollbackNormal), ratio(divided(rollbackFull, rollbackNormal)),
                         "(information)", "—"});
    }

    // 4b. The browse view and a post on a PostgreSQL server (the run's own, on a Unix socket).
    {
        browseGoals("server_", "Server: browse");
        // Counted on the wire (WireCounter), from the windows' making to the first paint.
        const auto trips = counter("server_startup_round_trips", "round_trips");
        const auto sessions = counter("server_startup_round_trips", "sessions");
        // Prints a count as a whole number, as these counters are doubles.
        const auto whole = [](std::optional<double> value) {
            return value ? std::to_string((long long)*value) : std::string("not run");
        };
        // Two limits must hold at once, which judged() cannot express, so this goal does its own
        // counting. A missing counter makes it unmet.
        const bool met = trips && sessions && *trips <= 12 && *sessions <= 1;
        if (!met) {
            ++missed;
        }
        lines.push_back({"Server: start-up to the first paint (both windows), round trips in " + whole(sessions) +
                             " server session(s)",
                         whole(trips), "—", "—", "≤ 12 in 1 session", met ? "yes" : (trips ? "**no**" : "not run")});
        const auto last = seconds("server_navigator_last/1000000");
        // The floor is the file benchmark's own result, so this line needs both the browse and the
        // server benchmarks in one run.
        const auto fileLast = seconds("navigator_last/1000000");
        lines.push_back({"Server: navigator \"last\", 1,000,000 rows (floor: the same on a file)", duration(last),
                         duration(fileLast), ratio(divided(last, fileLast)), "(information)", "—"});
        const auto post = seconds("server_post_round_trip");
        const auto filePost = seconds("file_post_round_trip");
        lines.push_back({"Server: one post's round trip, edit + post + read back (floor: the same on a WAL file)",
                         duration(post), duration(filePost), ratio(divided(post, filePost)), "(information)", "—"});
    }

    // 5. The sample report's PDF.
    {
        const auto size = counter("pdf_sample_report", "pdf_bytes");
        const auto fonts = counter("pdf_sample_report", "fonts");
        const auto embedded = counter("pdf_sample_report", "fonts_embedded");
        const auto subsets = counter("pdf_sample_report", "fonts_subset");
        std::string note = "not run";
        // A font left whole does not meet the goal, whatever the size.
        bool wholeFont = false;
        // The note is built only when all three font counters exist; otherwise it keeps saying
        // "not run".
        if (fonts && embedded && subsets) {
            note = std::to_string(int(*fonts)) + " fonts, " + std::to_string(int(*embedded)) + " embedded, " +
                   std::to_string(int(*subsets)) + " with a subset tag on their descriptor";
            wholeFont = *subsets < *fonts;
        }
        lines.push_back({"PDF of the sample report (" + note + ")", bytes(size), "—", "—",
                         "< 100 KiB, fonts embedded as subsets",
                         judged(wholeFont ? std::nullopt : size, 100.0 * 1024 - 1, missed)});
    }

    // 5b. What correcting the PDF's text layer costs: the save alone, both ways, in this run.
    {
        const auto corrected = seconds("pdf_save_text_corrected");
        const auto alone = seconds("pdf_save_writer_alone");
        const auto correctedSize = counter("pdf_save_text_corrected", "pdf_bytes");
        const auto aloneSize = counter("pdf_save_writer_alone", "pdf_bytes");
        lines.push_back({"Save the sample report's PDF with its text layer corrected, " + bytes(correctedSize) +
                             " (floor: Qt's writer alone, " + bytes(aloneSize) + ")",
                         duration(corrected), duration(alone), ratio(divided(corrected, alone)), "(information)", "—"});
    }

    out << "\n| Measure | Figure | Floor | Ratio | Goal | Met |\n|---|---|---|---|---|---|\n";
    for (const Line &line : lines) {
        out << "| " << line.measure << " | " << line.figure << " | " << line.floor << " | " << line.ratio << " | "
            << line.goal << " | " << line.met << " |\n";
    }
    // Failed benchmarks appear above merely as "not run"; their messages are added here, below the
    // table.
    for (const auto &[name, result] : m_results) {
        if (!result.error.empty()) {
            out << "\nFAILED " << name << ": " << result.error << "\n";
        }
    }
    out << "\nGoals missed or not measured: " << missed << "\n";
    return missed;
}

} // namespace bench
