/*
 * Drives a table through its public calls with each database driver and compares what it reports
 * with rows whose keys are known beforehand. The tests cover the cursor and its end flags, reading
 * screenfuls without moving, field values and kinds, opening, and the signals sent to views. A
 * fixture creates and fills the table, and the tests open it through the fixture or by themselves.
 * The last two groups ask questions from inside the scrolled signal, while a move to an end is
 * still running, and check that those answers agree with the stored rows.
 */
#include "TableFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Collects the keys by the usual loop. On an empty table first() leaves eof set, so currentKey is
// not dereferenced. next() on the last row sets eof without changing the row, which is why the
// last key is collected once.
QList<qint64> keysWalkingForward(TTable &table)
{
    QList<qint64> keys;
    for (table.first(); !table.eof(); table.next()) {
        keys.append(*table.currentKey());
    }
    return keys;
}

// The mirror image: bof is set when prior() finds no earlier row, not on arrival at the first one,
// so the first key is still collected.
QList<qint64> keysWalkingBackward(TTable &table)
{
    QList<qint64> keys;
    for (table.last(); !table.bof(); table.prior()) {
        keys.append(*table.currentKey());
    }
    return keys;
}

struct CursorCase {
    const char *name;
    int rows;
};

// The driver comes first in the tuple, as in the Combine call below; std::get by index depends on
// that order.
class Cursor : public ::testing::TestWithParam<std::tuple<Driver, CursorCase>> {
};

TEST_P(Cursor, WalksInKeyOrderAndFollowsTheEndRules)
{
    const int count = std::get<1>(GetParam()).rows;
    std::vector<LayoutRow> rows;
    for (int i = 0; i < count; ++i) {
        // The rows get the keys 1, 2, 3 and so on in this order, so the row with key k holds the
        // text r(k-1).
        rows.push_back(row(QStringLiteral("r%1").arg(i), i * 10));
    }
    TableFixture fixture(std::get<0>(GetParam()), rows);
    auto table = fixture.openTable();

    QList<qint64> expected;
    for (int i = 1; i <= count; ++i) {
        expected.append(i);
    }
    QList<qint64> backward = expected;
    std::reverse(backward.begin(), backward.end());

    // Freshly opened: on the first row, bof set; eof set only when there is no row.
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->eof(), count == 0);
    EXPECT_EQ(table->isEmpty(), count == 0);
    EXPECT_EQ(keysWalkingForward(*table), expected);
    EXPECT_EQ(keysWalkingBackward(*table), backward);

    table->first();
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->eof(), count == 0);
    // With no rows both flags are set and stay set, there is no key, and moveBy reports 0. The
    // checks after this block need a current row, hence the return.
    if (count == 0) {
        EXPECT_FALSE(table->currentKey().has_value());
        table->next();
        EXPECT_TRUE(table->eof());
        EXPECT_TRUE(table->bof());
        EXPECT_EQ(table->moveBy(3), 0);
        return;
    }
    // next() from the last row sets eof and keeps the last row current; prior() likewise.
    table->last();
    // Arriving at the last row with last() and then stepping on must not lose the row: with five
    // rows the key is still 5 afterwards.
    table->next();
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->currentKey(), qint64(count));
    table->first();
    table->prior();
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->currentKey(), qint64(1));

    // moveBy stops at the ends and says how far it went.
    EXPECT_EQ(table->moveBy(count + 5), count - 1);
    // With five rows the cursor starts at key 1 and is asked to go 10 rows: it goes 4, returns 4
    // and sets eof because it was asked to go further. With one row the result is 0 and eof is set
    // all the same.
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->currentKey(), qint64(count));
    // The distance back is negative, as the request was: -4 for five rows.
    EXPECT_EQ(table->moveBy(-(count + 5)), -(count - 1));
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->currentKey(), qint64(1));

    EXPECT_TRUE(table->locate(count));
    EXPECT_EQ(table->fieldByName(QStringLiteral("项目"))->asString(), QStringLiteral("r%1").arg(count - 1));
    // A key that is not found gives false and leaves the cursor on the row it was on.
    EXPECT_FALSE(table->locate(count + 100));
    EXPECT_EQ(table->currentKey(), qint64(count));
}

INSTANTIATE_TEST_SUITE_P(Rows, Cursor,
                         ::testing::Combine(allDrivers, ::testing::Values(CursorCase{"Empty", 0}, CursorCase{"OneRow", 1},
                                                                          CursorCase{"SeveralRows", 5})),
                         [](const auto &info) {
                             return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// These suites take the driver alone as their parameter. Each needs its own instantiation at the
// end of the group, since googletest reports a parameterized suite without one as a failure.
class Keys : public ::testing::TestWithParam<Driver> {};
class Fields : public ::testing::TestWithParam<Driver> {};
class Loading : public ::testing::TestWithParam<Driver> {};
class Signals : public ::testing::TestWithParam<Driver> {};

TEST_P(Keys, FollowsKeyOrderNotInsertionOrderAcrossGaps)
{
    TableFixture fixture(GetParam());
    // The keys are given explicitly, out of order and with gaps, so neither insertion order nor
    // counting up by one would produce the expected lists.
    fixture.exec(QStringLiteral("INSERT INTO item (\"ID\", \"是否打印\") VALUES (30, TRUE), (7, TRUE), (1000, FALSE)"));
    auto table = fixture.openTable();
    EXPECT_EQ(keysWalkingForward(*table), (QList<qint64>{7, 30, 1000}));
    EXPECT_EQ(keysWalkingBackward(*table), (QList<qint64>{1000, 30, 7}));
}

TEST_P(Keys, ReadsScreenfulsWithoutMoving)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(row(QStringLiteral("r%1").arg(i), i));
    }
    TableFixture fixture(GetParam(), rows);
    auto table = fixture.openTable();
    table->locate(5);
    // Reduces the rows to their keys but keeps their order, which is part of what is checked.
    auto keys = [](const std::vector<RowData> &got) {
        QList<qint64> result;
        for (const RowData &r : got) {
            result.append(r.key);
        }
        return result;
    };
    EXPECT_EQ(keys(table->firstRows(3)), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(keys(table->lastRows(3)), (QList<qint64>{8, 9, 10}));
    EXPECT_EQ(keys(table->rowsAfter(5, 3)), (QList<qint64>{6, 7, 8}));
    // Rows before a key are the nearest ones, yet they come in ascending order: 2, 3, 4 for key 5,
    // not 4, 3, 2. The key itself is left out in both directions, and near an end the list is
    // simply shorter.
    EXPECT_EQ(keys(table->rowsBefore(5, 3)), (QList<qint64>{2, 3, 4}));
    EXPECT_EQ(keys(table->rowsAfter(9, 3)), (QList<qint64>{10}));
    EXPECT_EQ(keys(table->rowsBefore(2, 3)), (QList<qint64>{1}));
    EXPECT_EQ(table->currentKey(), qint64(5));
    // Value 1 is the second column, 项目, so a screenful carries whole rows and not just keys.
    EXPECT_EQ(table->firstRows(1).front().values.value(1).toString(), QStringLiteral("r0"));

    // The position runs from 0 at the first row to 1 at the last. Key 5 of 10 has four rows before
    // it and nine steps in all, which gives 4/9.
    EXPECT_NEAR(table->approximatePosition(), 4.0 / 9.0, 1e-9);
    table->seekApproximate(1.0);
    EXPECT_EQ(table->currentKey(), qint64(10));
    table->seekApproximate(0.0);
    EXPECT_EQ(table->currentKey(), qint64(1));
    // Half of nine steps is 4.5, between keys 5 and 6; the lower one is taken.
    table->seekApproximate(0.5);
    EXPECT_EQ(table->currentKey(), qint64(5));
}

TEST_P(Fields, NullsReadAsEmptyAndZeroAndBooleansAsTrueFalse)
{
    // The values stand in the order 项目, com, line, 内容, 是否打印. The first row is null wherever it can
    // be, and the second tests a negative number and the largest 32-bit integer.
    TableFixture fixture(GetParam(), {LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
                          LayoutRow{QStringLiteral("内容"), -40, 2147483647, QStringLiteral("标题"), true}});
    auto table = fixture.openTable();

    struct Expected {
        const char *field;
        const char *text;
        // An expected integer of -1 means that asInteger is not checked, which applies to the two
        // filled text fields. A null text field is checked and must read as 0.
        qint32 integer;
    };
    const Expected nullRow[] = {{"ID", "1", 1}, {"项目", "", 0}, {"com", "", 0}, {"line", "", 0},
                                {"内容", "", 0}, {"是否打印", "False", 0}};
    const Expected fullRow[] = {{"ID", "2", 2},          {"项目", "内容", -1},
                                {"com", "-40", -40},     {"line", "2147483647", 2147483647},
                                {"内容", "标题", -1},    {"是否打印", "True", 1}};
    // In the pairs the arrays decay to pointers and lose their length, so the loop below has to
    // name the six columns itself.
    for (const auto &[rows, key] : {std::pair{nullRow, 1}, std::pair{fullRow, 2}}) {
        ASSERT_TRUE(table->locate(key));
        for (int i = 0; i < 6; ++i) {
            const Expected &e = rows[i];
            SCOPED_TRACE(std::string(e.field) + " of row " + std::to_string(key));
            TField *field = table->fieldByName(QString::fromUtf8(e.field));
            EXPECT_EQ(field->displayText(), QString::fromUtf8(e.text));
            EXPECT_EQ(field->asString(), QString::fromUtf8(e.text));
            if (e.integer != -1) {
                EXPECT_EQ(field->asInteger(), e.integer);
            }
        }
    }
    ASSERT_TRUE(table->locate(1));
    // Null and 0 read alike through asInteger, so isNull is what tells them apart. A stored false
    // is a value and not null.
    EXPECT_TRUE(table->fieldByName(QStringLiteral("com"))->isNull());
    EXPECT_FALSE(table->fieldByName(QStringLiteral("是否打印"))->isNull());
}

TEST_P(Fields, KindsSizesAndRequiredComeFromTheDeclaredTypes)
{
    TableFixture fixture(GetParam());
    auto table = fixture.openTable();
    struct Expected {
        const char *name;
        FieldKind kind;
        int size;
        bool required;
    };
    // The size is that of the text columns; the other kinds report 0. ID is not required although
    // it is the key, because rows can be added without giving one.
    const Expected expected[] = {{"ID", FieldKind::AutoInc, 0, false},     {"项目", FieldKind::String, 50, false},
                                 {"com", FieldKind::Integer, 0, false},    {"line", FieldKind::Integer, 0, false},
                                 {"内容", FieldKind::String, 50, false},   {"是否打印", FieldKind::Boolean, 0, true}};
    // Stops the test here if the count is wrong, as at(i) below would otherwise go out of range.
    ASSERT_EQ(table->fields().size(), 6);
    for (int i = 0; i < 6; ++i) {
        const TField *field = table->fields().at(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(field->fieldName(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(field->kind(), expected[i].kind);
        EXPECT_EQ(field->size(), expected[i].size);
        EXPECT_EQ(field->required(), expected[i].required);
        EXPECT_EQ(field->index(), i);
        EXPECT_EQ(field->dataSet(), table.get());
    }
    // Fields made on open go with the close.
    QPointer<TField> made = table->fields().first();
    table->close();
    EXPECT_TRUE(made.isNull());
    EXPECT_TRUE(table->fields().isEmpty());
}

TEST_P(Fields, LookupIgnoresCaseIncludingNonAsciiAndTakesTheFirstMatch)
{
    TableFixture fixture(GetParam());
    // A key last, as a server's table needs one; the file's table has row IDs anyway.
    fixture.exec(QStringLiteral(
        "CREATE TABLE other (\"ÄRGER\" INTEGER, \"ärger\" VARCHAR(5), \"Ωmega\" INTEGER, k INTEGER PRIMARY KEY)"));
    auto item = fixture.openTable();
    EXPECT_EQ(item->findField(QStringLiteral("COM")), item->fields().at(2));
    EXPECT_EQ(item->findField(QStringLiteral("id")), item->fields().at(0));
    EXPECT_EQ(item->findField(QStringLiteral("项目")), item->fields().at(1));
    EXPECT_EQ(item->findField(QStringLiteral("nothing")), nullptr);
    // findField answers a missing name with null, while fieldByName raises an error that begins
    // with the component's name, Table2, and not with the name of the database table.
    EXPECT_EQ(errorOf([&] { item->fieldByName(QStringLiteral("nothing")); }),
              QStringLiteral("Table2: field 'nothing' not found"));

    auto other = fixture.table(QStringLiteral("Other"));
    other->setTableName(QStringLiteral("other"));
    other->open();
    // The second column is spelled exactly like this, yet the first one matches when case is
    // ignored and wins. An exact match gets no preference.
    EXPECT_EQ(other->findField(QStringLiteral("ärger")), other->fields().at(0));
    EXPECT_EQ(other->findField(QStringLiteral("ÄrGeR")), other->fields().at(0));
    EXPECT_EQ(other->findField(QStringLiteral("ωMEGA")), other->fields().at(2));
}

TEST_P(Loading, ActiveFromADescriptionOpensOnceLoaded)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto table = fixture.table();
    // While loading, setActive(true) is remembered and not acted on, so properties may arrive in
    // any order; loaded() then opens the table.
    table->beginLoading();
    table->setActive(true);
    EXPECT_FALSE(table->active());
    table->loaded();
    EXPECT_TRUE(table->active());
    EXPECT_EQ(table->currentKey(), qint64(1));

    // Outside loading, Active acts at once.
    table->setActive(false);
    EXPECT_FALSE(table->active());
    table->setActive(true);
    EXPECT_TRUE(table->active());
}

TEST_P(Loading, NameChangesWhileOpenAreRefused)
{
    TableFixture fixture(GetParam());
    auto table = fixture.openTable();
    EXPECT_EQ(errorOf([&] { table->setTableName(QStringLiteral("other")); }),
              QStringLiteral("Table2: TableName cannot be changed while the table is open; close it first"));
    EXPECT_EQ(errorOf([&] { table->setDatabaseName(QStringLiteral("other")); }),
              QStringLiteral("Table2: DatabaseName cannot be changed while the table is open; close it first"));
    // The refused change must leave the old name in place. After the close the same call succeeds.
    EXPECT_EQ(table->tableName(), QStringLiteral("item"));
    table->close();
    table->setTableName(QStringLiteral("other"));
    EXPECT_EQ(table->tableName(), QStringLiteral("other"));
}

TEST_P(Signals, OpenAndNavigationTellTheViews)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.table();
    // Both spies are attached before open(), otherwise the signals sent by opening would be
    // missed.
    QSignalSpy state(table.get(), &TDataSet::stateChanged);
    QSignalSpy scrolled(table.get(), &TDataSet::scrolled);
    table->open();
    EXPECT_EQ(state.count(), 1);
    // How often opening signals scrolled is left free beyond once; the count is kept so that
    // next() can be held to exactly one more.
    const int afterOpen = int(scrolled.count());
    EXPECT_GE(afterOpen, 1);
    table->next();
    EXPECT_EQ(scrolled.count(), afterOpen + 1);
}

// Here info.param is the driver itself, not a tuple as in the Cursor suite, so the name is made
// from it directly.
const auto byDriver = [](const auto &info) { return driverName(info.param); };
INSTANTIATE_TEST_SUITE_P(Drivers, Keys, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Fields, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Loading, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Signals, allDrivers, byDriver);

} // namespace

namespace {

// What a view asks a data set about the rows around its current row.
struct Neighbourhood {
    // The Near lists hold the answers for a single row, the others those for the view's full
    // count.
    QList<qint64> first, last, before, after, beforeNear, afterNear;
    bool empty = false;
    double position = 0;

    bool operator==(const Neighbourhood &) const = default;
};

QList<qint64> keysOf(const std::vector<RowData> &rows)
{
    QList<qint64> keys;
    for (const RowData &r : rows) {
        keys.append(r.key);
    }
    return keys;
}

// Takes the table as const, so the questions go through calls that are not allowed to change it.
Neighbourhood askAround(const TTable &table, int count)
{
    Neighbourhood seen;
    seen.first = keysOf(table.firstRows(count));
    seen.last = keysOf(table.lastRows(count));
    seen.empty = table.isEmpty();
    seen.position = table.approximatePosition();
    // An empty table has no current key; the four lists around it then stay empty, which is also
    // what the comparison expects.
    if (const std::optional<qint64> key = table.currentKey()) {
        seen.before = keysOf(table.rowsBefore(*key, count));
        seen.after = keysOf(table.rowsAfter(*key, count));
        // A second, smaller request shows whether a kept screenful is cut at the right end: before
        // key 40 the one row must be 39, not the first row kept.
        seen.beforeNear = keysOf(table.rowsBefore(*key, 1));
        seen.afterNear = keysOf(table.rowsAfter(*key, 1));
    }
    return seen;
}

struct EndMoveCase {
    const char *name;
    int rows;        // in the table, keys 1..rows
    int windowRows;  // what the views show
    int asked;       // how many rows the view asks for in each direction
    bool toLast;
};

class EndMove : public ::testing::TestWithParam<std::tuple<Driver, EndMoveCase>> {
};

} // namespace

// first() and last() read the views' screenful with the row and answer the views from it while
// they are told of the move; the answers must be what the table itself gives.
TEST_P(EndMove, AnswersTheViewsAsTheTableWould)
{
    const EndMoveCase &c = std::get<1>(GetParam());
    std::vector<LayoutRow> rows;
    for (int i = 0; i < c.rows; ++i) {
        rows.push_back(row(QStringLiteral("r%1").arg(i), i));
    }
    TableFixture fixture(std::get<0>(GetParam()), rows);
    auto table = fixture.openTable();
    table->setWindowRows(c.windowRows);
    if (c.rows > 2) {
        // Done before the slot is connected, so that a signal from this move cannot fill the
        // answers.
        table->locate(2); // not at either end before the move
    }

    // Stays without a value until the slot has run, so a move that signals nothing fails the test
    // instead of comparing empty answers.
    std::optional<Neighbourhood> told;
    // The slot runs directly inside first() or last(), as sender and receiver live in one thread,
    // so it sees the table in the middle of the move.
    QObject::connect(table.get(), &TDataSet::scrolled, table.get(),
                     [&] { told = askAround(*table, c.asked); });
    c.toLast ? table->last() : table->first();
    ASSERT_TRUE(told.has_value());

    const std::optional<qint64> expectedKey =
        c.rows == 0 ? std::nullopt : std::optional<qint64>(c.toLast ? c.rows : 1);
    EXPECT_EQ(table->currentKey(), expectedKey);
    // last() sets eof although a row is current, and first() does the same with bof. An empty
    // table has both set after either move.
    EXPECT_EQ(table->eof(), c.toLast || c.rows == 0);
    EXPECT_EQ(table->bof(), !c.toLast || c.rows == 0);

    // After the move nothing is kept: these come from the table.
    const Neighbourhood stored = askAround(*table, c.asked);
    // Compared part by part, so that a failure shows which question was answered differently.
    EXPECT_EQ(told->first, stored.first);
    EXPECT_EQ(told->last, stored.last);
    EXPECT_EQ(told->before, stored.before);
    EXPECT_EQ(told->after, stored.after);
    EXPECT_EQ(told->beforeNear, stored.beforeNear);
    EXPECT_EQ(told->afterNear, stored.afterNear);
    EXPECT_EQ(told->empty, stored.empty);
    EXPECT_DOUBLE_EQ(told->position, stored.position);
}

// The cases vary three sizes against each other. With 40 rows and a window of 15, a request for 14
// fits into the rows kept; with a window of 5 the same request does not, and the answer must still
// have all 14. With 4 rows the window is larger than the table, so a short list is the right
// answer.
INSTANTIATE_TEST_SUITE_P(
    Rows, EndMove,
    ::testing::Combine(allDrivers, ::testing::Values(EndMoveCase{"EmptyLast", 0, 5, 4, true}, EndMoveCase{"EmptyFirst", 0, 5, 4, false},
                      EndMoveCase{"OneRowLast", 1, 5, 4, true}, EndMoveCase{"OneRowFirst", 1, 5, 4, false},
                      EndMoveCase{"WholeTableInWindowLast", 4, 15, 14, true},
                      EndMoveCase{"WholeTableInWindowFirst", 4, 15, 14, false},
                      EndMoveCase{"ScreenfulLast", 40, 15, 14, true}, EndMoveCase{"ScreenfulFirst", 40, 15, 14, false},
                      EndMoveCase{"ViewAsksMoreThanKeptLast", 40, 5, 14, true},
                      EndMoveCase{"ViewAsksMoreThanKeptFirst", 40, 5, 14, false},
                      EndMoveCase{"OneRowWindowLast", 40, 1, 3, true})),
    [](const auto &info) { return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

class EndMoveWrites : public ::testing::TestWithParam<Driver> {};
INSTANTIATE_TEST_SUITE_P(Drivers, EndMoveWrites, allDrivers, [](const auto &info) { return driverName(info.param); });

// A view that writes while it is told of the move must not get rows from before the write.
TEST_P(EndMoveWrites, ForgetsTheKeptRowsWhenAViewWrites)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(row(QStringLiteral("r%1").arg(i), i));
    }
    TableFixture fixture(GetParam(), rows);
    auto table = fixture.openTable();
    // The window is larger than the six rows, so the rows read with the move could answer every
    // question in the slot if they were not dropped.
    table->setWindowRows(10);
    QList<qint64> afterDelete;
    bool deleted = false;
    QObject::connect(table.get(), &TDataSet::scrolled, table.get(), [&] {
        if (!deleted) {
            // Set before the delete, because deleting changes the current row and may signal
            // scrolled again; without the flag the nested call would delete another row.
            deleted = true;
            table->deleteRecord(); // the last row (6); the row before it becomes current
            // Asked while last() is still running: the rows kept from before the delete would give
            // 4, 5, 6.
            afterDelete = keysOf(table->lastRows(3));
        }
    });
    table->last();
    EXPECT_EQ(afterDelete, (QList<qint64>{3, 4, 5}));
    // When last() returns it must leave the cursor where the delete put it, and not go back to key
    // 6.
    EXPECT_EQ(table->currentKey(), qint64(5));
}
