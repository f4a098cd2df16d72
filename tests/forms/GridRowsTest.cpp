/*
 * Checks how the grid picks the rows to show from the rows it showed before, the data set's
 * current place and the rows now stored. A sorted in-memory list of keys stands in for the data
 * set, so each case can let the stored rows differ from the shown ones. One parameterised body
 * runs the whole case table, calling the inserting or the browsing function as the case says. A
 * separate test covers the mapping between a scroll position and the scroll bar's whole numbers.
 */
#include "DBGridRows_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// 0 stands for the new row, which has no key; table keys start at 1.
constexpr qint64 New = 0;

// A table of keys read as the grid's data set reads it.
class Keys : public forms::RowSource {
public:
    // The keys must be in ascending order without duplicates: the lookups below search them by
    // bisection, and nothing here sorts them.
    explicit Keys(std::vector<qint64> keys) : m_keys(std::move(keys)) {}
    static Keys upTo(qint64 last)
    {
        std::vector<qint64> keys;
        for (qint64 k = 1; k <= last; ++k) {
            keys.push_back(k);
        }
        return Keys(std::move(keys));
    }
    // The signed size lets the subtraction go below zero, so that asking 2 keys for the last 4
    // starts at index 0 instead of wrapping round.
    std::vector<RowData> lastRows(int count) const override
    {
        return rows(std::max<std::ptrdiff_t>(0, std::ssize(m_keys) - count), std::ssize(m_keys));
    }
    // The key itself is left out and need not exist: after 6 in {5, 7, 8} comes 7.
    std::vector<RowData> rowsAfter(qint64 key, int count) const override
    {
        const auto from = std::upper_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin();
        return rows(from, std::min<std::ptrdiff_t>(std::ssize(m_keys), from + count));
    }
    // Gives the nearest rows above the key, still in ascending order: of 1 to 20, four rows before
    // 10 are the indexes 5 to 8, which hold 6, 7, 8, 9.
    std::vector<RowData> rowsBefore(qint64 key, int count) const override
    {
        const auto to = std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin();
        return rows(std::max<std::ptrdiff_t>(0, to - count), to);
    }

private:
    // The range is half-open and indexed without a check, so callers clamp both ends first; equal
    // ends give no rows.
    std::vector<RowData> rows(std::ptrdiff_t from, std::ptrdiff_t to) const
    {
        std::vector<RowData> result;
        for (std::ptrdiff_t i = from; i < to; ++i) {
            result.push_back(RowData{m_keys[std::size_t(i)], {}});
        }
        return result;
    }
    std::vector<qint64> m_keys;
};

std::vector<RowData> rowsOf(const std::vector<qint64> &keys)
{
    std::vector<RowData> rows;
    for (qint64 key : keys) {
        rows.push_back(RowData{key, {}});
    }
    return rows;
}

std::vector<qint64> keysOf(const forms::RowWindow &window)
{
    std::vector<qint64> keys;
    for (const RowData &row : window.rows) {
        keys.push_back(row.key);
    }
    return keys;
}

constexpr int Capacity = 5;

struct Case {
    const char *name;
    // The keys stored now, which may lack some of the shown ones or hold others added since.
    Keys table;
    std::vector<qint64> shown; // what the grid showed, New for a new row
    // An index into the shown rows, not a key; -1 when nothing was shown.
    int shownCurrent;
    // The data set now: its current key, or the key the new row is inserted before (nullopt and
    // inserting: appended).
    bool inserting;
    // Must be set when not inserting, because the test then dereferences it unchecked.
    std::optional<qint64> key;
    std::vector<qint64> expected;
    int expectedCurrent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class GridRowsTest : public testing::TestWithParam<Case> {};

TEST_P(GridRowsTest, ShowTheCurrentRowWhereTheUserExpectsIt)
{
    const Case &c = GetParam();
    const std::vector<RowData> shownRows = rowsOf(c.shown);
    // The sign test has to come first: -1 converted to an unsigned index would make at() throw.
    const bool shownNew = c.shownCurrent >= 0 && c.shown.at(std::size_t(c.shownCurrent)) == New;
    const forms::ShownRows shown{shownRows, c.shownCurrent, shownNew};
    const forms::RowWindow window = c.inserting ? forms::windowInserting(shown, c.key, Capacity, c.table)
                                                : forms::windowAround(shown, RowData{*c.key, {}}, Capacity, c.table);
    EXPECT_EQ(keysOf(window), c.expected);
    EXPECT_EQ(window.current, c.expectedCurrent);
    EXPECT_EQ(window.currentIsNew, c.inserting);
}

// In the page-down case 10 lies below the shown 1 to 5, so it lands at index 4 with 6 to 9 above
// it. Where a new row was dropped at index 2, the same 10 takes that index instead, with 8 and 9
// above and 11 and 12 below.
const Case cases[] = {
    // Browsing.
    {"DownWithinTheScreenKeepsTheScreen", Keys::upTo(20), {1, 2, 3, 4, 5}, 1, false, 3, {1, 2, 3, 4, 5}, 2},
    {"DownPastTheBottomScrollsByOne", Keys::upTo(20), {1, 2, 3, 4, 5}, 4, false, 6, {2, 3, 4, 5, 6}, 4},
    {"UpPastTheTopScrollsByOne", Keys::upTo(20), {10, 11, 12, 13, 14}, 0, false, 9, {9, 10, 11, 12, 13}, 0},
    {"APageDownComesInAtTheBottom", Keys::upTo(20), {1, 2, 3, 4, 5}, 0, false, 10, {6, 7, 8, 9, 10}, 4},
    {"AShortTableShowsAllOfIt", Keys::upTo(3), {1, 2, 3}, 0, false, 2, {1, 2, 3}, 1},
    // Another user deleted 7: the rows below ran out, so the window fills from above.
    {"RowsBelowGoneFillFromAbove", Keys::upTo(6), {3, 4, 5, 6, 7}, 2, false, 6, {2, 3, 4, 5, 6}, 4},
    // Another user deleted 6: fewer rows above, so the current row moves up and more come below.
    {"RowsAboveGoneFillFromBelow", Keys({5, 7, 8, 9, 10, 11}), {5, 6, 7, 8, 9}, 1, false, 7, {5, 7, 8, 9, 10}, 1},
    {"ARowBelowADroppedNewRowMovesUp", Keys::upTo(20), {5, 6, New, 7, 8}, 2, false, 7, {5, 6, 7, 8, 9}, 2},
    {"ARowAboveADroppedNewRowStays", Keys::upTo(20), {5, 6, New, 7, 8}, 2, false, 6, {5, 6, 7, 8, 9}, 1},
    {"ARowNotShownTakesTheDroppedNewRowsPlace", Keys::upTo(20), {1, 2, New, 3, 4}, 2, false, 10, {8, 9, 10, 11, 12}, 2},
    // Inserting.
    {"AppendedComesAfterTheLastRows", Keys::upTo(20), {1, 2, 3, 4, 5}, 0, true, std::nullopt, {17, 18, 19, 20, New}, 4},
    {"AppendedToAnEmptyTable", Keys({}), {}, -1, true, std::nullopt, {New}, 0},
    {"InsertedTakesTheShownRowsPlace", Keys::upTo(20), {1, 2, 3, 4, 5}, 2, true, 3, {1, 2, New, 3, 4}, 2},
    {"InsertedInAShortTableDropsNoRow", Keys::upTo(2), {1, 2}, 1, true, 2, {1, New, 2}, 1},
    {"AShownNewRowKeepsItsWindow", Keys::upTo(20), {1, 2, New, 3, 4}, 2, true, 3, {1, 2, New, 3, 4}, 2},
    // Another program deleted 2 and added 21 while the new row was typed into.
    {"AShownNewRowsNeighboursAreReadAgain", Keys({1, 3, 4, 5, 6}), {1, 2, New, 3, 4}, 2, true, 3, {1, New, 3, 4, 5}, 1},
    {"AShownAppendedRowGetsRowsAddedAboveIt", Keys::upTo(4), {1, 2, 3, New}, 3, true, std::nullopt, {1, 2, 3, 4, New}, 4},
    {"InsertedBeforeARowNotShownComesAtTheTop", Keys::upTo(20), {}, -1, true, 7, {New, 7, 8, 9, 10}, 0},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GridRowsTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Values round to the nearest step rather than truncate: 0.0005 is half a step and gives 1, and
// 0.9996 is 999.6 steps and gives 1000.
TEST(GridScroll, PositionAndScrollBarValueMapOntoEachOther)
{
    const struct {
        double position;
        int value;
    } cases[] = {{0.0, 0}, {1.0, 1000}, {0.5, 500}, {0.0004, 0}, {0.0005, 1}, {0.9996, 1000}};
    for (const auto &c : cases) {
        EXPECT_EQ(forms::scrollValue(c.position), c.value) << c.position;
    }
    EXPECT_DOUBLE_EQ(forms::scrollPosition(250), 0.25);
    EXPECT_DOUBLE_EQ(forms::scrollPosition(forms::ScrollSteps), 1.0);
}

} // namespace
