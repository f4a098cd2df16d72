/*
 * Works out which rows a grid shows and at which index the current row stands, from the rows shown
 * before and fresh reads by key. One function serves a stored current row, the other a row being
 * inserted; both ask the RowSource for neighbours and return a new RowWindow, leaving the shown
 * one unchanged. Capacity counts the current row too and must be at least 1. Two small functions
 * convert between a scroll position and the scroll bar's whole steps.
 */
#include "DBGridRows_p.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace forms {

namespace {

// Where `key` is shown, not counting the new row; -1 when it is not.
int shownAt(const ShownRows &shown, qint64 key)
{
    // The new row is skipped because it has no key of its own; the default one in its RowData
    // could equal a stored key.
    for (std::size_t i = 0; i < shown.rows.size(); ++i) {
        if (shown.rows[i].key == key && !(shown.currentIsNew && int(i) == shown.current)) {
            return int(i);
        }
    }
    return -1;
}

void append(std::vector<RowData> &rows, std::vector<RowData> more)
{
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

RowWindow windowAround(const ShownRows &shown, RowData here, int capacity, const RowSource &source)
{
    const qint64 key = here.key;
    int screenRow = shownAt(shown, key);
    // With the new row at 2 and the wanted row at 5, the wanted row moves to 4.
    if (screenRow >= 0 && shown.currentIsNew && screenRow > shown.current) {
        --screenRow; // the dropped new row no longer pushes it down
    }
    // A row that was not shown takes the new row's place if there was one, the bottom if its key
    // lies past the last shown key, and otherwise the top.
    if (screenRow < 0) {
        if (shown.currentIsNew) {
            screenRow = shown.current;
        } else if (!shown.rows.empty() && key > shown.rows.back().key) {
            screenRow = capacity - 1;
        } else {
            screenRow = 0;
        }
    }
    // The grid may hold fewer rows than before: place 9 with a capacity of 5 becomes 4.
    screenRow = std::clamp(screenRow, 0, capacity - 1);
    std::vector<RowData> before = source.rowsBefore(key, screenRow);
    std::vector<RowData> after = source.rowsAfter(key, capacity - 1 - int(before.size()));
    // The rows below ran out while those above did not, so more are read above. With capacity 10,
    // 3 rows above and 2 below, the second read asks for 10 - 1 - 2 = 7.
    if (int(before.size() + after.size()) + 1 < capacity && int(before.size()) == screenRow && screenRow > 0) {
        before = source.rowsBefore(key, capacity - 1 - int(after.size()));
    }
    RowWindow window;
    window.rows = std::move(before);
    window.current = int(window.rows.size());
    window.rows.push_back(std::move(here));
    append(window.rows, std::move(after));
    return window;
}

RowWindow windowInserting(const ShownRows &shown, std::optional<qint64> before, int capacity,
                          const RowSource &source)
{
    RowWindow window;
    window.currentIsNew = true;
    const int place = before ? shownAt(shown, *before) : -1;
    if (shown.currentIsNew && shown.current >= 0) {
        // The rows around it are read again (another program may have changed them); it stays
        // where it is on screen unless the rows above it ran out.
        const int screenRow = std::clamp(shown.current, 0, capacity - 1);
        auto above = [&](int count) { return before ? source.rowsBefore(*before, count) : source.lastRows(count); };
        window.rows = above(screenRow);
        // rowsAfter excludes the key it is given, so one less is passed to include the row
        // `before` itself: for 7 it asks for keys after 6. An appended row has nothing below it.
        std::vector<RowData> below =
            before ? source.rowsAfter(*before - 1, capacity - 1 - int(window.rows.size())) : std::vector<RowData>{};
        if (int(window.rows.size()) == screenRow && screenRow > 0 &&
            int(window.rows.size() + below.size()) + 1 < capacity) {
            window.rows = above(capacity - 1 - int(below.size()));
        }
        window.current = int(window.rows.size());
        window.rows.push_back(RowData{});
        append(window.rows, std::move(below));
    } else if (!before) {
        // One place is left for the new row, which becomes the last.
        window.rows = source.lastRows(capacity - 1);
        window.current = int(window.rows.size());
        window.rows.push_back(RowData{});
    } else if (place >= 0) {
        // The shown rows are reused without a read. With 10 rows, capacity 10 and place 3, the old
        // row 3 moves to 4 and the last row drops off.
        window.rows = shown.rows;
        window.current = place;
        window.rows.insert(window.rows.begin() + place, RowData{});
        if (int(window.rows.size()) > capacity) {
            window.rows.resize(std::size_t(capacity));
        }
    } else {
        window.rows.push_back(RowData{});
        window.current = 0;
        append(window.rows, source.rowsAfter(*before - 1, capacity - 1));
    }
    return window;
}

int scrollValue(double position)
{
    // Rounds to the nearest step, so 0.2514 gives 251.
    return int(std::lround(position * ScrollSteps));
}

double scrollPosition(int value)
{
    // The cast avoids whole-number division, which would turn 250 / 1000 into 0 instead of 0.25.
    return double(value) / ScrollSteps;
}

} // namespace forms
