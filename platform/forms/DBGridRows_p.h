#pragma once

// Internal to the class library, not for programs: which rows a data grid shows around the data
// set's current row, and where its scroll bar stands. Plain arithmetic over keys, no widgets, so
// that it is tested on its own (its own CMake target, platform_forms_grid_rows).

#include "TDataSet.h"

#include <optional>
#include <vector>

namespace forms {

// Where the grid reads rows from, in ascending key order: its data set in the program.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::vector<RowData> lastRows(int count) const = 0;
    // Rows with keys strictly after (or before) `key`, at most `count`.
    virtual std::vector<RowData> rowsAfter(qint64 key, int count) const = 0;
    virtual std::vector<RowData> rowsBefore(qint64 key, int count) const = 0;
};

// Rows as the grid shows them, top to bottom, and the data set's current row among them
// (-1: none). A row being inserted has no key and no values of its own.
struct RowWindow {
    std::vector<RowData> rows;
    int current = -1;
    bool currentIsNew = false;
};

// What the grid showed before, borrowed from its model.
struct ShownRows {
    const std::vector<RowData> &rows;
    int current = -1;
    bool currentIsNew = false;
};

// The window for a stored current row (`here`: its key and values), `capacity` rows at most. The
// row stays where the user sees it when it is still on screen (one place up when the new row
// shown above it was dropped); a row reached beyond the shown ones comes in at the edge it was
// reached from. Near an end of the table the window fills from the other side.
RowWindow windowAround(const ShownRows &shown, RowData here, int capacity, const RowSource &source);

// The window while a new row is inserted before the row with key `before` (nullopt: appended
// after the last row). A new row already shown keeps its place with its neighbours read again; one inserted before a shown row
// takes that row's place and pushes the rest down; one appended comes after the last rows; one
// inserted before a row not shown comes at the top.
RowWindow windowInserting(const ShownRows &shown, std::optional<qint64> before, int capacity,
                          const RowSource &source);

// The vertical scroll bar shows the data set's approximate position (0..1) in this many steps.
constexpr int ScrollSteps = 1000;
int scrollValue(double position);
double scrollPosition(int value);

} // namespace forms
