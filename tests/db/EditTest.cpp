/*
 * Drives a table through its editing states and checks what reaches the database. Each test fills
 * a TableFixture with starting rows, opens one or more tables on it, moves them from Browse to
 * Edit or Insert, sets fields, and ends with a post, cancel, delete or cursor move. The result is
 * checked twice: in the table (state, current key, field values) and in the rows that stored() or
 * query() reads past it. Refusals are compared as text through errorOf(), which gives "(no error)"
 * when nothing is thrown. The TEST_P suites run once for each driver in allDrivers, while the
 * plain TEST cases rely on SQLite behaviour and take no driver.
 */
#include "TableFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// These empty classes only name the suites and carry the driver as their parameter. A plain
// TEST(Edit, ...) does not derive from the class of that name: it registers as "Edit", while the
// parameterized cases register as "Drivers/Edit", so the two kinds do not mix in one suite.
class Edit : public ::testing::TestWithParam<Driver> {};
class BooleanText : public ::testing::TestWithParam<Driver> {};
class Insert : public ::testing::TestWithParam<Driver> {};
class Delete : public ::testing::TestWithParam<Driver> {};
class CachedUpdates : public ::testing::TestWithParam<Driver> {};
class Concurrency : public ::testing::TestWithParam<Driver> {};
class FailedWrites : public ::testing::TestWithParam<Driver> {};
class Quoting : public ::testing::TestWithParam<Driver> {};
class EditSignals : public ::testing::TestWithParam<Driver> {};

// In Browse state both ways of setting a field must throw before anything changes. The number and
// the text are tried separately because they enter through different methods, and the stored 1
// shows that neither got through.
TEST_P(Edit, ValuesAreSetOnlyWhileEditing)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    EXPECT_EQ(errorOf([&] { field(*table, "com").setValue(5); }),
              QStringLiteral("Table2 is not in edit or insert mode"));
    EXPECT_EQ(errorOf([&] { field(*table, "com").setText(QStringLiteral("5")); }),
              QStringLiteral("Table2 is not in edit or insert mode"));
    // A stored row lists its values in column order: index 0 is the ID, 1 is 项目, 2 is com, 4 is 内容
    // and 5 is 是否打印. The later checks by index rely on this.
    EXPECT_EQ(fixture.stored().value(0).value(2).toInt(), 1);
}

// Covers an edit from text to file on the second row, so a post that wrote to the first row would
// show. The text is converted on the way: " 120 " loses its spaces and becomes 120, and "false"
// becomes a boolean stored as 0.
TEST_P(Edit, PostWritesTheRowAndReadsItBack)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->next();
    table->edit();
    EXPECT_EQ(table->state(), DataSetState::Edit);
    field(*table, "项目").setText(QStringLiteral("标题"));
    field(*table, "com").setText(QStringLiteral(" 120 "));
    field(*table, "是否打印").setText(QStringLiteral("false"));
    // A null string clears the field: the stored row below holds a null QVariant for 内容, not an
    // empty text.
    field(*table, "内容").setText(QString());
    EXPECT_TRUE(table->modified());
    EXPECT_EQ(field(*table, "com").asInteger(), 120);
    table->post();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    // The cursor has to stay on the posted row; a post that reopened the table at its start would
    // give key 1 here.
    EXPECT_EQ(table->currentKey(), qint64(2));
    EXPECT_EQ(fixture.stored().value(1),
              (QVariantList{2LL, QStringLiteral("标题"), 120LL, 0LL, QVariant(), 0LL}));
    // The text typed was "false"; the field shows its own spelling of the value after the post,
    // not what was typed.
    EXPECT_EQ(field(*table, "是否打印").displayText(), QStringLiteral("False"));
}

TEST(Edit, SettingAnEqualValueChangesNothingAndAnUnmodifiedPostWritesNothing)
{
    TableFixture fixture({row(QStringLiteral("a"), 40)});
    // The trigger adds one row to writes for each updated row of item, so a count of 0 at the end
    // proves that post() sent no effective UPDATE. Comparing the stored values could not show
    // this, since writing equal values leaves them the same.
    fixture.exec(QStringLiteral("CREATE TABLE writes (n INTEGER)"));
    fixture.exec(
        QStringLiteral("CREATE TRIGGER counted AFTER UPDATE ON item BEGIN INSERT INTO writes VALUES (1); END"));
    auto table = fixture.openTable();
    table->edit();
    QSignalSpy changed(table.get(), &TDataSet::fieldChanged);
    // Equality is judged on the converted value, not on the text: "40" becomes the 40 already
    // held, and "TRUE" becomes the true already held. So modified() stays false, and no
    // fieldChanged is sent.
    field(*table, "com").setText(QStringLiteral("40"));
    field(*table, "项目").setValue(QStringLiteral("a"));
    field(*table, "是否打印").setText(QStringLiteral("TRUE"));
    EXPECT_FALSE(table->modified());
    EXPECT_EQ(changed.count(), 0);
    // An unmodified post still ends the edit and returns to Browse; it only skips the write.
    table->post();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(fixture.query(QStringLiteral("SELECT count(*) FROM writes")).value(0).value(0).toInt(), 0);
}

// One text typed into one field, with the outcome expected. An empty error means the text is
// accepted, and then an empty shown means the field displays the text unchanged. For example,
// "１２３" in com has shown set to "123", while "2147483647" leaves it out.
struct ValueCase {
    const char *name;
    const char *field;
    QString text;
    QString error;  // empty: accepted
    QString shown = {};  // what the field shows once accepted, if not the text
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

// The parameter is a pair: std::get<0> is the driver and std::get<1> the case, so the same
// conversion rules are held to on each driver.
class Validation : public ::testing::TestWithParam<std::tuple<Driver, ValueCase>> {
};

// A value that does not fit is refused with a message naming the field; the buffer keeps its
// value and nothing reaches the file.
TEST_P(Validation, RefusesWhatDoesNotFitAndNeverCuts)
{
    const ValueCase &c = std::get<1>(GetParam());
    TableFixture fixture(std::get<0>(GetParam()), {row(QStringLiteral("before"), 7).content(QStringLiteral("原文"))});
    const QList<QVariantList> before = fixture.stored();
    auto table = fixture.openTable();
    table->edit();
    TField &target = field(*table, c.field);
    // Taken before the attempt, to prove that a refused text leaves the old value rather than a
    // cut or partly converted one.
    const QVariant old = target.value();
    const QString error = errorOf([&] { target.setText(c.text); });
    if (c.error.isEmpty()) {
        EXPECT_EQ(error, QStringLiteral("(no error)"));
        // The display is checked once from the edit buffer and again after the post, so a value
        // that converts well but is stored or read back differently also fails.
        const QString shown = c.shown.isEmpty() ? c.text : c.shown;
        EXPECT_EQ(target.displayText(), shown);
        table->post();
        EXPECT_EQ(field(*table, c.field).displayText(), shown);
    } else {
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(target.value(), old);
        EXPECT_FALSE(table->modified());
        // After a refusal nothing is modified, so this post must go through without an error and
        // leave the rows as they were. It would expose a value that was refused with a message but
        // still kept for writing.
        table->post();
        EXPECT_EQ(fixture.stored(), before);
    }
}

// The count given is the number of characters the length messages report: 51 repeats of a
// one-character unit must be refused as 51 characters long.
QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}

// Tells counting characters from counting UTF-16 units: 50 of these take 100 units and must still
// fit a field of 50, and 51 of them must be reported as 51, not 102.
const QString nonBmp = QString::fromUcs4(U"𠀀");  // one character, two UTF-16 units

// Combine pairs each driver with each case. The integer cases sit on both edges of the 32-bit
// range: 2147483647 is accepted and 2147483648 refused. The 99999999999999999999999 case does not
// fit 64 bits either, yet must be called out of range and not an invalid integer. Refused text is
// quoted as typed, so '１ａ' keeps its full-width characters. The generated name joins driver and
// case, so case names must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, Validation,
    ::testing::Combine(allDrivers, ::testing::Values(
        ValueCase{"IntegerMax", "com", QStringLiteral("2147483647"), {}},
        ValueCase{"IntegerMin", "com", QStringLiteral("-2147483648"), {}},
        ValueCase{"IntegerAboveMax", "com", QStringLiteral("2147483648"),
                  QStringLiteral("2147483648 is out of range for field 'com', which holds whole numbers from "
                                 "-2147483648 to 2147483647")},
        ValueCase{"IntegerBelowMin", "line", QStringLiteral("-2147483649"),
                  QStringLiteral("-2147483649 is out of range for field 'line', which holds whole numbers from "
                                 "-2147483648 to 2147483647")},
        ValueCase{"IntegerHuge", "com", QStringLiteral("99999999999999999999999"),
                  QStringLiteral("99999999999999999999999 is out of range for field 'com', which holds whole "
                                 "numbers from -2147483648 to 2147483647")},
        ValueCase{"IntegerText", "com", QStringLiteral("abc"), QStringLiteral("'abc' is not a valid integer for field 'com'")},
        ValueCase{"IntegerFraction", "com", QStringLiteral("1.5"), QStringLiteral("'1.5' is not a valid integer for field 'com'")},
        ValueCase{"String50", "项目", repeated(QStringLiteral("项"), 50), {}},
        ValueCase{"String51", "项目", repeated(QStringLiteral("项"), 51),
                  QStringLiteral("Value for field '项目' is 51 characters long; the field holds at most 50")},
        ValueCase{"NonBmp50", "内容", repeated(nonBmp, 50), {}},
        ValueCase{"NonBmp51", "内容", repeated(nonBmp, 51),
                  QStringLiteral("Value for field '内容' is 51 characters long; the field holds at most 50")},
        ValueCase{"BooleanAnyCase", "是否打印", QStringLiteral("fAlSe"), {}, QStringLiteral("False")},
        ValueCase{"BooleanOther", "是否打印", QStringLiteral("maybe"),
                  QStringLiteral("'maybe' is not a valid boolean for field '是否打印'; it takes True or False "
                                 "(also T/F, Yes/No, Y/N, 1/0, 是/否)")},
        // The short words, in any case, and as a Chinese input method types them.
        ValueCase{"BooleanT", "是否打印", QStringLiteral("t"), {}, QStringLiteral("True")},
        ValueCase{"BooleanF", "是否打印", QStringLiteral("F"), {}, QStringLiteral("False")},
        ValueCase{"BooleanYes", "是否打印", QStringLiteral("YES"), {}, QStringLiteral("True")},
        ValueCase{"BooleanNo", "是否打印", QStringLiteral("no"), {}, QStringLiteral("False")},
        ValueCase{"BooleanY", "是否打印", QStringLiteral(" y "), {}, QStringLiteral("True")},
        ValueCase{"BooleanN", "是否打印", QStringLiteral("N"), {}, QStringLiteral("False")},
        ValueCase{"Boolean1", "是否打印", QStringLiteral("1"), {}, QStringLiteral("True")},
        ValueCase{"Boolean0", "是否打印", QStringLiteral("0"), {}, QStringLiteral("False")},
        ValueCase{"BooleanShi", "是否打印", QStringLiteral("是"), {}, QStringLiteral("True")},
        ValueCase{"BooleanFou", "是否打印", QStringLiteral("否"), {}, QStringLiteral("False")},
        ValueCase{"BooleanFullWidth", "是否打印", QStringLiteral("ＦＡＬＳＥ"), {}, QStringLiteral("False")},
        ValueCase{"BooleanTwoWords", "是否打印", QStringLiteral("yes no"),
                  QStringLiteral("'yes no' is not a valid boolean for field '是否打印'; it takes True or False "
                                 "(also T/F, Yes/No, Y/N, 1/0, 是/否)")},
        ValueCase{"IntegerFullWidth", "com", QStringLiteral("１２３"), {}, QStringLiteral("123")},
        ValueCase{"IntegerFullWidthMinus", "com", QStringLiteral("－４５"), {}, QStringLiteral("-45")},
        ValueCase{"IntegerFullWidthPlus", "line", QStringLiteral("＋７"), {}, QStringLiteral("7")},
        ValueCase{"IntegerIdeographicSpaces", "com", QStringLiteral("\u3000８\u3000"), {}, QStringLiteral("8")},
        ValueCase{"IntegerFullWidthText", "com", QStringLiteral("１ａ"),
                  QStringLiteral("'１ａ' is not a valid integer for field 'com'")},
        ValueCase{"AutoIncrement", "ID", QStringLiteral("5"), QStringLiteral("Field 'ID' cannot be modified")})),
    [](const auto &info) { return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

// Starts from a row that prints as false, so setting "true" is a real change and post() has to
// write it. The stored value is read as 1 on either driver, whichever way the database itself
// represents a boolean.
TEST_P(BooleanText, BooleanTextIsStoredAsTrueOrFalse)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1).print(false)});
    auto table = fixture.openTable();
    table->edit();
    field(*table, "是否打印").setText(QStringLiteral("true"));
    EXPECT_EQ(field(*table, "是否打印").displayText(), QStringLiteral("True"));
    table->post();
    EXPECT_EQ(fixture.stored().value(0).value(5).toInt(), 1);
}

// With ID 2 gone before the insert, the new row must get 3. An ID worked out as the highest one
// present plus one would give 2, so the number has to come from the database, and the table has to
// learn it during post().
TEST_P(Insert, TheDatabaseAssignsTheIdAndTheRowShowsItAtOnce)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    fixture.exec(QStringLiteral("DELETE FROM item WHERE \"ID\" = 2"));  // IDs are not reused
    auto table = fixture.openTable();
    table->insert();
    EXPECT_EQ(table->state(), DataSetState::Insert);
    // While the new row is being edited it has no key of its own, so currentKey() is empty.
    // insertionKey() holds the key of the row that was current when insert() was called, here 1.
    EXPECT_EQ(table->insertionKey(), qint64(1));
    EXPECT_FALSE(table->currentKey().has_value());
    EXPECT_TRUE(field(*table, "ID").isNull());
    field(*table, "项目").setText(QStringLiteral("新"));
    field(*table, "是否打印").setValue(true);
    table->post();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->currentKey(), qint64(3));
    EXPECT_EQ(field(*table, "ID").asInteger(), 3);
    // Fields left unset are stored as null, not as 0 or an empty text. The new row is the second
    // one stored, after the row with ID 1.
    EXPECT_EQ(fixture.stored().value(1), (QVariantList{3LL, QStringLiteral("新"), QVariant(), QVariant(), QVariant(), 1LL}));
    // The cursor stands on the row just posted, which is also the last one, so one step forward
    // reaches the end.
    table->next();
    EXPECT_TRUE(table->eof());
}

// The check comes before any write: the message names the field and the stored rows stay empty.
// Only 是否打印 is complained of, though com and ID have no value either: com may be null, and the
// database assigns the ID.
TEST_P(Insert, ARequiredFieldWithoutValueIsRefusedAndTheRowStaysInTheEditor)
{
    TableFixture fixture(GetParam());
    auto table = fixture.openTable();
    table->append();
    field(*table, "项目").setText(QStringLiteral("未完"));
    EXPECT_EQ(errorOf([&] { table->post(); }), QStringLiteral("Field '是否打印' must have a value"));
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("未完"));
    EXPECT_TRUE(fixture.stored().isEmpty());

    // Filling in the missing value is enough to post the same row again; the refusal did not end
    // the insert or lose the text typed before.
    field(*table, "是否打印").setText(QStringLiteral("True"));
    table->post();
    EXPECT_EQ(fixture.stored().size(), 1);
}

// The new row was typed into, so this is the case where something is lost on purpose: cancel()
// asks for no required field, writes nothing and returns to the row that was current before the
// insert.
TEST_P(Insert, CancelDropsTheNewRow)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    table->insert();
    field(*table, "项目").setText(QStringLiteral("x"));
    table->cancel();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->currentKey(), qint64(1));
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("a"));
    EXPECT_EQ(fixture.stored().size(), 1);
}

// next() during an edit has to signal first and post afterwards. The handler sets com to 99 while
// the signal is running, and that 99 must be part of the write; if the post came first, the stored
// value would still be 1.
TEST_P(Edit, LeavingTheRowPostsItAfterTellingTheViews)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->edit();
    QStringList order;
    // The signal carries a pointer for a refusal, but Qt lets a handler take fewer arguments. This
    // one has nothing to report, since 99 fits the field.
    QObject::connect(table.get(), &TDataSet::aboutToLeaveRow, [&] {
        order.append(QStringLiteral("leave"));
        // A view pushes its pending editor text here.
        table->fieldByName(QStringLiteral("com"))->setText(QStringLiteral("99"));
    });
    QObject::connect(table.get(), &TDataSet::stateChanged, [&] { order.append(QStringLiteral("state")); });
    table->next();
    // The exact list also shows that each signal comes once for the move: one notice before
    // leaving, and one change of state from Edit to Browse.
    EXPECT_EQ(order, (QStringList{QStringLiteral("leave"), QStringLiteral("state")}));
    EXPECT_EQ(table->currentKey(), qint64(2));
    EXPECT_EQ(fixture.stored().value(0).value(2).toInt(), 99);
}

// Leaving a row posts it, so first() can fail with the error of post(). The move must then not
// happen. The new row was typed into, so it is kept for the user to complete instead of being
// dropped as an untouched one would be.
TEST_P(Edit, ARefusedPostOnLeavingKeepsTheRowAndTheCursor)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->append();
    field(*table, "项目").setText(QStringLiteral("x"));
    EXPECT_EQ(errorOf([&] { table->first(); }), QStringLiteral("Field '是否打印' must have a value"));
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("x"));
}

// Views answer aboutToLeaveRow with what their editors hold; the first refusal stops the caller
// with that view's error and leaves the row as it was.
TEST_P(Edit, TakingViewEditsStopsAtTheFirstRefusal)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->edit();
    // The refusal travels through the pointer because an exception must not leave a handler that
    // Qt's signal delivery has called. settleEdits() throws it again for the caller once the
    // signal has returned.
    QObject::connect(table.get(), &TDataSet::aboutToLeaveRow, [&](std::exception_ptr *refusal) {
        try {
            field(*table, "com").setText(QStringLiteral("x"));
        } catch (...) {
            *refusal = std::current_exception();
        }
    });
    // Qt calls handlers in the order they were connected, so this one runs second and finds the
    // refusal already set. If the first were lost, it would report "second view" and the
    // comparison below would fail.
    QObject::connect(table.get(), &TDataSet::aboutToLeaveRow, [&](std::exception_ptr *refusal) {
        if (!*refusal) {
            *refusal = std::make_exception_ptr(EDatabaseError(QStringLiteral("second view")));
        }
    });
    EXPECT_EQ(errorOf([&] { table->settleEdits(); }),
              QStringLiteral("'x' is not a valid integer for field 'com'"));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    // The refused text left no trace: the row is still in Edit on key 1, and com still holds the 1
    // it was read with.
    EXPECT_EQ(table->currentKey(), qint64(1));
    EXPECT_EQ(field(*table, "com").asInteger(), 1);
}

// settleEdits() drops only a new row nobody typed into, as leaving it would; what it keeps is
// posted or dropped by whoever called it.
TEST_P(Insert, SettlingEditsDropsOnlyAnUntouchedNewRow)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    // Nothing has been typed and no handler is connected yet, so the new row counts as untouched:
    // it is dropped, and the cursor returns to the row with ID 1.
    table->append();
    table->settleEdits();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->currentKey(), qint64(1));

    table->append();
    // Here the typing arrives during settleEdits() itself, through the signal. Whether the row is
    // untouched must therefore be judged after the views have answered; judged before, the text
    // would be thrown away with the row.
    QObject::connect(table.get(), &TDataSet::aboutToLeaveRow,
                     [&] { field(*table, "项目").setText(QStringLiteral("typed in a view")); });
    table->settleEdits();
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("typed in a view"));

    table->cancel();
    // An edit of an existing row is a different matter from a new one: settleEdits() leaves it
    // open. The single stored row shows that none of the three calls posted anything.
    table->edit();
    table->settleEdits();
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(fixture.stored().size(), 1);
}

// A post of this row would be refused for the missing 是否打印, so moving away must drop it instead.
// The views are still asked first, once, because one of them may hold text that makes the row
// worth keeping.
TEST_P(Insert, AnUntouchedNewRowIsDroppedWhenTheCursorMoves)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->append();
    QSignalSpy left(table.get(), &TDataSet::aboutToLeaveRow);
    table->first();
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->currentKey(), qint64(1));
    EXPECT_EQ(fixture.stored().size(), 2);
}

// deleteRecord() must not post the open edit on its way: the typed text belongs to a row that is
// about to go. The delete acts on the stored row with ID 1, and the cursor lands on the one after
// it.
TEST_P(Delete, WhileEditingDeletesTheStoredRowAndDropsTheEdit)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    table->edit();
    field(*table, "项目").setText(QStringLiteral("typed"));
    table->deleteRecord();
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->currentKey(), qint64(2));
    EXPECT_EQ(fixture.stored().size(), 1);
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("b"));
}

// Walks through the cursor's three outcomes with keys 1, 2, 3. Deleting 1 makes the following row
// 2 current. Deleting 3, the last, has nothing after it and falls back to 2. Deleting 2 empties
// the table: no current key, and bof() and eof() both true. One more delete is an error, not a
// silent no-op.
TEST_P(Delete, TheFollowingRowOrTheNewLastRowBecomesCurrent)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2), row(QStringLiteral("c"), 3)});
    auto table = fixture.openTable();
    table->deleteRecord();
    EXPECT_EQ(table->currentKey(), qint64(2));
    table->last();
    table->deleteRecord();
    EXPECT_EQ(table->currentKey(), qint64(2));
    table->deleteRecord();
    EXPECT_FALSE(table->currentKey().has_value());
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->bof());
    EXPECT_TRUE(table->isEmpty());
    EXPECT_TRUE(fixture.stored().isEmpty());
    EXPECT_EQ(errorOf([&] { table->deleteRecord(); }), QStringLiteral("Table2 has no row to delete"));
}

TEST_P(CachedUpdates, MakeTheTableReadOnly)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    // Uses table() instead of openTable() because the cached updates have to be switched on before
    // the table is opened.
    auto table = fixture.table(QStringLiteral("Table1"));
    table->setCachedUpdates(true);
    table->open();
    EXPECT_FALSE(table->canModify());
    const QString expected =
        QStringLiteral("Table1 is read-only: it holds cached updates, which this program never applies");
    // Each of the four ways to start a change must give the same message and leave the state at
    // Browse, so a caller that does not ask canModify() first is still stopped.
    EXPECT_EQ(errorOf([&] { table->edit(); }), expected);
    EXPECT_EQ(errorOf([&] { table->insert(); }), expected);
    EXPECT_EQ(errorOf([&] { table->append(); }), expected);
    EXPECT_EQ(errorOf([&] { table->deleteRecord(); }), expected);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(fixture.stored().size(), 1);
}

// Two views of one table, each with its own connection, as the program's two windows have.
TEST_P(Concurrency, TheSecondOfTwoEditsOfOneRowIsRefusedAndKeptInTheEditor)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto first = fixture.openTable(QStringLiteral("Table2"));
    auto second = fixture.openTable(QStringLiteral("Other"));
    // Both edits begin from the same stored row, with 项目 "a". When the second posts, the row holds
    // "first" where it had read "a", and that difference is what marks the conflict.
    first->edit();
    second->edit();
    field(*first, "项目").setText(QStringLiteral("first"));
    field(*second, "项目").setText(QStringLiteral("second"));
    first->post();
    EXPECT_EQ(errorOf([&] { second->post(); }),
              QStringLiteral("The row with ID 1 was changed by another user since it was read; your "
                             "changes are kept in the editor"));
    EXPECT_EQ(second->state(), DataSetState::Edit);
    EXPECT_EQ(field(*second, "项目").asString(), QStringLiteral("second"));
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("first"));

    // After cancel and refresh the second view sees the first one's post.
    second->cancel();
    // The order matters: cancel() gives up the refused edit first, so that refresh() has no
    // pending row to settle before it reads the new values.
    second->refresh();
    EXPECT_EQ(field(*second, "项目").asString(), QStringLiteral("first"));
}

// The second table never entered Edit, so the row it compares with is the one it read when it was
// opened, where com is 1. The first table has stored 5 since, and the delete must be refused with
// the cursor and both rows left in place.
TEST_P(Concurrency, DeletingARowChangedByAnotherViewIsRefused)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto first = fixture.openTable(QStringLiteral("Table2"));
    auto second = fixture.openTable(QStringLiteral("Other"));
    first->edit();
    field(*first, "com").setValue(5);
    first->post();
    EXPECT_EQ(errorOf([&] { second->deleteRecord(); }),
              QStringLiteral("The row with ID 1 was changed by another user since it was read; it was "
                             "not deleted"));
    EXPECT_EQ(second->currentKey(), qint64(1));
    EXPECT_EQ(fixture.stored().size(), 2);
}

// Another program that only ticks 是否打印 off has changed the row as much as one that
// retypes it: a post of another field, or a delete, made from the row as read before is
// refused, and the other program's value stays.
TEST_P(Concurrency, AnotherProgramsChangeOfOnlyTheBooleanIsAChangeToo)
{
    const struct {
        const char *name;
        bool remove;  // a delete of the row, else a post of 项目
        const char *refusal;
    } cases[] = {
        {"post", false,
         "The row with ID 1 was changed by another user since it was read; your changes are kept in the "
         "editor"},
        {"delete", true, "The row with ID 1 was changed by another user since it was read; it was not "
                         "deleted"},
    };
    // Each case builds its own fixture, so the changed boolean of one does not reach the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1).content(QStringLiteral("x")).print(true)});
        auto table = fixture.openTable();
        // The edit is opened before the outside UPDATE, so the table has read 是否打印 as true. For a
        // delete the row read by openTable() serves the same purpose.
        if (!c.remove) {
            table->edit();
            field(*table, "项目").setText(QStringLiteral("mine"));
        }
        // Sent through the fixture and not through the table, so the table gets no notice of it
        // and has to find out when it writes.
        fixture.exec(QStringLiteral("UPDATE item SET \"是否打印\" = FALSE WHERE \"ID\" = 1"));

        EXPECT_EQ(errorOf([&] { c.remove ? table->deleteRecord() : table->post(); }).toStdString(), c.refusal);
        // The whole row is compared: 是否打印 is the 0 of the other program, and 项目 is still "a", so
        // neither "mine" nor the old boolean was written over it.
        EXPECT_EQ(fixture.stored(), (QList<QVariantList>{{1LL, QStringLiteral("a"), 1LL, 0LL, QStringLiteral("x"), 0LL}}));
    }
}

// Another program may have stored a value in another type than the column declares; the row
// reads converted, and posting or deleting it must not be mistaken for another user's change.
TEST(Concurrency, RowsHoldingValuesOfAnotherTypeCanBeEditedAndDeleted)
{
    // SQLite lets a column hold a value of another type than it declares, which is why this test
    // takes no driver. There is no WHERE, so both rows get the odd value.
    const char *stored[] = {
        "UPDATE item SET \"是否打印\" = 2",
        "UPDATE item SET com = 'abc'",
        "UPDATE item SET com = 1.5",
        "UPDATE item SET \"项目\" = 42",
    };
    for (const char *sql : stored) {
        SCOPED_TRACE(sql);
        TableFixture fixture({row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        fixture.exec(QString::fromUtf8(sql));
        auto table = fixture.openTable();
        table->edit();
        // A field other than the odd one is edited, so the odd value takes part only in the check
        // for another user's change. The row read holds a converted value and the file holds the
        // original, and the two must still count as the same row.
        field(*table, "内容").setText(QStringLiteral("改"));
        EXPECT_EQ(errorOf([&] { table->post(); }), QStringLiteral("(no error)"));
        EXPECT_EQ(fixture.stored().value(0).value(4).toString(), QStringLiteral("改"));
        // The delete follows the post on the same row, so it also checks that the row read back
        // after a write can be matched again. Only the row with ID 1 goes, which leaves one.
        EXPECT_EQ(errorOf([&] { table->deleteRecord(); }), QStringLiteral("(no error)"));
        EXPECT_EQ(fixture.stored().size(), 1);
    }
}

// Changes go both ways between the two tables: first an added row, then an edit of that row by the
// table that did not add it. The edit must not be taken for a conflict, because the second table
// refreshed before it began.
TEST_P(Concurrency, ViewsSeeEachOthersPostsAfterRefresh)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto first = fixture.openTable(QStringLiteral("Table2"));
    auto second = fixture.openTable(QStringLiteral("Other"));
    first->append();
    field(*first, "项目").setText(QStringLiteral("added"));
    field(*first, "是否打印").setText(QStringLiteral("True"));
    first->post();
    second->refresh();
    second->last();
    EXPECT_EQ(second->currentKey(), qint64(2));
    EXPECT_EQ(field(*second, "项目").asString(), QStringLiteral("added"));
    second->edit();
    field(*second, "com").setText(QStringLiteral("77"));
    second->post();
    // refresh() keeps the first table on the row it had added; on the row with ID 1 com would read
    // 1 and not 77.
    first->refresh();
    EXPECT_EQ(field(*first, "com").asInteger(), 77);
}

// A write the database refuses is rolled back whole, leaves the row in the editor, and leaves
// the connection able to write again.
TEST_P(FailedWrites, LeaveTheEditorAndTheFileAsTheyWereAndTheConnectionUsable)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    // Both setups make the value 13 in com fail with a database error, on update and on insert.
    // SQLite gets one trigger for each kind of write; on PostgreSQL one check constraint covers
    // both, and IS DISTINCT FROM gives true, not null, for a row without com.
    if (GetParam() == Driver::Sqlite) {
        fixture.exec(QStringLiteral(
            "CREATE TRIGGER no_update BEFORE UPDATE ON item WHEN NEW.com = 13 BEGIN SELECT RAISE(ABORT, 'unlucky'); END"));
        fixture.exec(QStringLiteral(
            "CREATE TRIGGER no_insert BEFORE INSERT ON item WHEN NEW.com = 13 BEGIN SELECT RAISE(ABORT, 'unlucky'); END"));
    } else {
        fixture.exec(QStringLiteral("ALTER TABLE item ADD CONSTRAINT unlucky CHECK (com IS DISTINCT FROM 13)"));
    }
    const QList<QVariantList> before = fixture.stored();
    auto table = fixture.openTable();

    table->edit();
    field(*table, "com").setValue(13);
    // Only the beginning is compared, because the rest is the database's own wording and differs
    // between drivers.
    EXPECT_TRUE(errorOf([&] { table->post(); }).startsWith(QStringLiteral("Table2: the row with ID 1 could not be written: ")));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field(*table, "com").asInteger(), 13);
    EXPECT_EQ(fixture.stored(), before);
    // A retry with 12 on the same table shows that the failed write left no open or broken
    // transaction behind: otherwise this post would fail as well.
    field(*table, "com").setValue(12);
    table->post();
    EXPECT_EQ(fixture.stored().value(0).value(2).toInt(), 12);

    table->append();
    field(*table, "com").setValue(13);
    field(*table, "是否打印").setValue(false);
    // A row not yet stored has no ID to name, so the message speaks of the new row. The editor
    // stays in Insert, and changing 13 to 14 is enough to post it.
    EXPECT_TRUE(errorOf([&] { table->post(); }).startsWith(QStringLiteral("Table2: the new row could not be written: ")));
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(fixture.stored().size(), 1);
    field(*table, "com").setValue(14);
    table->post();
    EXPECT_EQ(fixture.stored().size(), 2);
}

// Names are quoted, values bound: a table and columns whose names hold quotes and SQL work.
TEST_P(Quoting, OddNamesAndValuesRoundTrip)
{
    // A double quote inside a quoted SQL name is written twice, so the table created here is
    // called we"ird; DROP TABLE item and its first column a"b. The calls on the table below take
    // these plain names, and the quoting has to happen where the SQL is built.
    TableFixture fixture(GetParam());
    // A server's table needs a key, which an insert numbers itself when the server does not.
    fixture.exec(QStringLiteral("CREATE TABLE \"we\"\"ird; DROP TABLE item\" (\"a\"\"b\" VARCHAR(30), \"select\" INTEGER, "
                                "ok BOOLEAN NOT NULL%1)")
                     .arg(GetParam() == Driver::Postgres ? QStringLiteral(", \"i\"\"d\" INTEGER PRIMARY KEY") : QString()));
    auto table = fixture.table(QStringLiteral("Odd"));
    table->setTableName(QStringLiteral("we\"ird; DROP TABLE item"));
    table->open();
    table->append();
    // Pasted into a statement, this text would end the string and start a DELETE. It must come
    // back from the database character for character.
    const QString value = QStringLiteral("'); DELETE FROM item; --");
    table->fieldByName(QStringLiteral("a\"b"))->setText(value);
    table->fieldByName(QStringLiteral("select"))->setText(QStringLiteral("7"));
    table->fieldByName(QStringLiteral("ok"))->setText(QStringLiteral("True"));
    table->post();
    // A second post turns the insert into an update of the same row, so the odd names are also
    // used where an existing row is located and changed. On SQLite this table declares no key
    // column, and the row must still be found.
    table->edit();
    table->fieldByName(QStringLiteral("select"))->setText(QStringLiteral("8"));
    table->post();
    const QList<QVariantList> stored =
        fixture.query(QStringLiteral("SELECT \"a\"\"b\", \"select\", ok FROM \"we\"\"ird; DROP TABLE item\""));
    EXPECT_EQ(stored, (QList<QVariantList>{{value, 8LL, 1LL}}));
    EXPECT_EQ(fixture.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt(), 0);
}

// One edit() and one post() give exactly one change of state each, and setting a field gives one
// fieldChanged. For dataChanged only a minimum is checked, so a post may send it more than once.
TEST_P(EditSignals, EditingTellsTheViewsWhatChanged)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    QSignalSpy state(table.get(), &TDataSet::stateChanged);
    QSignalSpy changed(table.get(), &TDataSet::fieldChanged);
    QSignalSpy data(table.get(), &TDataSet::dataChanged);
    table->edit();
    EXPECT_EQ(state.count(), 1);
    field(*table, "com").setValue(2);
    // An ASSERT and not an EXPECT, because the next line takes the first recorded signal and must
    // not run on an empty list.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    table->post();
    EXPECT_EQ(state.count(), 2);
    EXPECT_GE(data.count(), 1);
}

// The grid and an open preview skip reading rows again while the revision they last showed is
// current. Every change they are told of, a save above all, must move it on, and before they
// hear of it: a view that heard first would record the old revision with the new rows.
TEST_P(EditSignals, EveryChangeMovesTheRevisionOnBeforeTheViewsHear)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
    auto table = fixture.openTable();
    std::vector<quint64> heard;
    // Each handler records the revision at the moment its signal arrives, which is what a view
    // would remember. All four signals share the list, so it also keeps the order across different
    // signals.
    const auto hear = [&] { heard.push_back(table->revision()); };
    QObject::connect(table.get(), &TDataSet::stateChanged, table.get(), hear);
    QObject::connect(table.get(), &TDataSet::scrolled, table.get(), hear);
    QObject::connect(table.get(), &TDataSet::fieldChanged, table.get(), hear);
    QObject::connect(table.get(), &TDataSet::dataChanged, table.get(), hear);
    // The steps share one table and depend on each other: typing needs the edit before it, the
    // save ends it, and the delete removes the row just inserted. A new step has to fit the state
    // its predecessor leaves.
    const struct {
        const char *step;
        std::function<void()> run;
    } steps[] = {
        {"edit", [&] { table->edit(); }},
        {"type a value", [&] { field(*table, "com").setValue(5); }},
        {"save", [&] { table->post(); }},
        {"move", [&] { table->next(); }},
        {"insert", [&] { table->insert(); }},
        {"save the new row", [&] {
             field(*table, "项目").setValue(QStringLiteral("c"));
             field(*table, "是否打印").setValue(true);
             table->post();
         }},
        {"delete", [&] { table->deleteRecord(); }},
        {"refresh", [&] { table->refresh(); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        const quint64 before = table->revision();
        heard.clear();
        step.run();
        ASSERT_FALSE(heard.empty());
        // With a revision of 7 before the step, heard values 8, 9 and a final 9 pass. A first
        // value of 7 fails here, because a view was told before the revision moved. 8, 8 fails the
        // next check, because two signals shared a revision. A final 10 fails the last one,
        // because the revision moved with nobody told.
        EXPECT_GT(heard.front(), before);
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end())
                    && std::adjacent_find(heard.begin(), heard.end()) == heard.end());
        EXPECT_EQ(table->revision(), heard.back());
    }
}

// A write the table turns away itself (a trigger that skips it, or on a server a row policy) is
// said to be the database's doing, not another user's; the editor keeps the typing.
TEST_P(FailedWrites, AWriteTheTableTurnsAwayIsNotBlamedOnAnotherUser)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1)});
    // Either trigger makes the database skip the row without raising an error: RAISE(IGNORE) on
    // SQLite, a null returned from a BEFORE row trigger on PostgreSQL. The UPDATE then succeeds
    // with no row changed, so post() has to notice the missing change itself and tell it apart
    // from a row someone else altered.
    if (GetParam() == Driver::Sqlite) {
        fixture.exec(QStringLiteral("CREATE TRIGGER skip BEFORE UPDATE ON item BEGIN SELECT RAISE(IGNORE); END"));
    } else {
        fixture.exec(QStringLiteral("CREATE FUNCTION skip() RETURNS trigger LANGUAGE plpgsql AS "
                                    "'BEGIN RETURN NULL; END'"));
        fixture.exec(QStringLiteral("CREATE TRIGGER skip BEFORE UPDATE ON item FOR EACH ROW EXECUTE FUNCTION skip()"));
    }
    auto table = fixture.openTable();
    table->edit();
    field(*table, "com").setValue(2);
    EXPECT_EQ(errorOf([&] { table->post(); }),
              QStringLiteral("Table2: the database did not take the change to the row with ID 1 (a rule of the "
                             "table, such as a trigger or a row policy, turned it away); your changes are kept in "
                             "the editor"));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    // The stored 1 confirms that the write was skipped, while the editor still holds the 2 for
    // another try.
    EXPECT_EQ(fixture.stored().value(0).value(2).toInt(), 1);
}

// An insert the table turns away (a trigger that skips it) is the database's doing: the editor
// keeps the new row and nothing is said to be saved.
TEST_P(FailedWrites, AnInsertTheTableTurnsAwayKeepsTheNewRow)
{
    TableFixture fixture(GetParam());
    // As with a skipped update, the INSERT ends without an error and without a row. If post() took
    // that for success, the table would return to Browse and show a row that does not exist.
    if (GetParam() == Driver::Sqlite) {
        fixture.exec(QStringLiteral("CREATE TRIGGER skip BEFORE INSERT ON item BEGIN SELECT RAISE(IGNORE); END"));
    } else {
        fixture.exec(QStringLiteral("CREATE FUNCTION skip() RETURNS trigger LANGUAGE plpgsql AS "
                                    "'BEGIN RETURN NULL; END'"));
        fixture.exec(QStringLiteral("CREATE TRIGGER skip BEFORE INSERT ON item FOR EACH ROW EXECUTE FUNCTION skip()"));
    }
    auto table = fixture.openTable();
    table->append();
    field(*table, "项目").setText(QStringLiteral("新"));
    // The required field is filled in, so the table's own check passes and the refusal can only
    // come from the database.
    field(*table, "是否打印").setValue(true);
    EXPECT_EQ(errorOf([&] { table->post(); }),
              QStringLiteral("Table2: the new row could not be written: the database did not take it (a rule of "
                             "the table, such as a trigger or a row policy, turned it away)"));
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("新"));
    EXPECT_TRUE(fixture.stored().isEmpty());
}

// Columns an administrator added, which the layout does not know, get the table's own defaults
// when a row is added; a required one with a default does not refuse the row.
TEST_P(Insert, ColumnsTheLayoutDoesNotKnowGetTheTablesDefaults)
{
    TableFixture fixture(GetParam());
    // Added before the table is opened. For the defaults to apply, the insert has to leave these
    // columns out: sending null for them would store null in 备注 instead of 无, and would break the
    // NOT NULL of 等级.
    fixture.exec(QStringLiteral("ALTER TABLE item ADD COLUMN \"备注\" TEXT DEFAULT '无'"));
    fixture.exec(QStringLiteral("ALTER TABLE item ADD COLUMN \"等级\" INTEGER NOT NULL DEFAULT 0"));
    auto table = fixture.openTable();
    table->append();
    field(*table, "项目").setText(QStringLiteral("新"));
    field(*table, "是否打印").setValue(true);
    table->post();
    EXPECT_EQ(fixture.query(QStringLiteral("SELECT \"项目\", \"备注\", \"等级\" FROM item")),
              (QList<QVariantList>{{QStringLiteral("新"), QStringLiteral("无"), 0LL}}));
}

// Uses the driver's name as the suffix of the test name, so a failure shows which database it
// happened on.
const auto byDriver = [](const auto &info) { return driverName(info.param); };
// Each TEST_P suite needs its own line here. A suite without one has no parameters to run with,
// and GoogleTest reports that as a failure instead of running its cases.
INSTANTIATE_TEST_SUITE_P(Drivers, Edit, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, BooleanText, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Insert, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Delete, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, CachedUpdates, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Concurrency, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, FailedWrites, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, Quoting, allDrivers, byDriver);
INSTANTIATE_TEST_SUITE_P(Drivers, EditSignals, allDrivers, byDriver);

// Another program holds the write lock past the busy timeout: the message says so in words a
// user can act on, and the edit stays for the next try.
TEST(Busy, AnotherWriterIsNamedAndTheEditKept)
{
    TableFixture fixture({row(QStringLiteral("a"), 40).content(QStringLiteral("原文"))});
    auto table = fixture.openTable();
    table->edit();
    field(*table, "内容").setText(QStringLiteral("新文"));

    // The lock has to be held by a separate process, as another program would hold it.
    // REPORTPAD_SQLITE3_SHELL must be defined as a string literal by the build, since
    // QStringLiteral accepts nothing else.
    QProcess shell;
    shell.start(QStringLiteral(REPORTPAD_SQLITE3_SHELL), {fixture.database->databasePath()});
    ASSERT_TRUE(shell.waitForStarted()) << shell.errorString().toStdString();
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write. The
    // SELECT after it prints a word once the shell has got past the BEGIN, which is the sign the
    // loop below waits for.
    shell.write("BEGIN IMMEDIATE;\nSELECT 'holding';\n");
    while (!shell.readAllStandardOutput().contains("holding")) {
        // Gives up after ten seconds without new output and shows the shell's error text, so a
        // shell that cannot open the database does not hang the test.
        ASSERT_TRUE(shell.waitForReadyRead(10000)) << shell.readAllStandardError().toStdString();
    }

    // Runs while the shell holds the lock, so it lasts as long as the connection's busy timeout.
    // The error is only kept here and compared later, after the shell has been told to finish.
    const QString error = errorOf([&] { table->post(); });
    shell.write("COMMIT;\n.quit\n");
    shell.closeWriteChannel();
    // Waiting for the exit makes sure the lock is released before the second post further down;
    // without it that post could meet the same lock again.
    ASSERT_TRUE(shell.waitForFinished(10000));

    EXPECT_EQ(error, QStringLiteral("Table2: the row with ID 1 could not be written: another program is writing "
                                    "to the database %1; try again")
                         .arg(fixture.database->databasePath()));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field(*table, "内容").asString(), QStringLiteral("新文"));
    EXPECT_EQ(fixture.stored().value(0).value(4), QVariant(QStringLiteral("原文")));
    table->post(); // the other program is done: trying again writes it
    EXPECT_EQ(fixture.stored().value(0).value(4), QVariant(QStringLiteral("新文")));
}

} // namespace
