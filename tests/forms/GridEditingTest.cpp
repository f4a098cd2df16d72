// What the user types is never lost or changed behind the user's back: a value the field
// refuses stops every way out of its cell, and the editor shows stored values whole.
#include "GridFormFixture.h"

#include "CommitCutter.h"

#include <QToolButton>

#include <functional>

namespace {

std::vector<LayoutRow> sixRows()
{
    std::vector<LayoutRow> rows;
    for (int i = 1; i <= 6; ++i) {
        rows.push_back(row(QStringLiteral("字段%1").arg(i), 40 * i).content(QStringLiteral("第%1行").arg(i)));
    }
    return rows;
}

QString repeated(const QString &character, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += character;
    }
    return text;
}

class RefusedValueTestBase;

// How the user tries to leave the cell holding the refused text.
struct Move {
    const char *name;
    void (*perform)(RefusedValueTestBase &);
};

// A value a field refuses, the start of the message that says why, and a correction.
struct Refused {
    const char *name;
    const char *field;
    const char *text;
    const char *message;
    const char *corrected;
    QVariant stored; // the corrected value as the file holds it
};

void PrintTo(const Move &move, std::ostream *os)
{
    *os << move.name;
}

void PrintTo(const Refused &refused, std::ostream *os)
{
    *os << refused.name;
}

class RefusedValueTestBase : public GridFormTest {
public:
    using GridFormTest::press;
    void clickRow(int row)
    {
        const QRect cell = view()->visualRect(grid()->model()->index(row, column(QStringLiteral("项目"))));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    void clickNavigator(TDBNavigator::TNavigateBtn which) { form->DBNavigator1->button(which)->click(); }
    void closeKeeping()
    {
        dialogs.answers = {false};
        form->close();
    }

protected:
    // Row 5 of six: 项目 changed to XX, Tab to the field, the refused text typed.
    void typeRefused(const Refused &refused)
    {
        selectCell(4, QStringLiteral("项目"));
        type(QStringLiteral("XX"));
        tabTo(QString::fromUtf8(refused.field));
        type(QString::fromUtf8(refused.text));
    }
};

class RefusedValueTest : public RefusedValueTestBase,
                         public ::testing::WithParamInterface<std::tuple<Move, Refused, Driver>> {
protected:
    Driver driver() const override { return std::get<2>(GetParam()); }
};
class CorrectedValueTest : public RefusedValueTestBase,
                           public ::testing::WithParamInterface<std::tuple<Move, Refused, Driver>> {
protected:
    Driver driver() const override { return std::get<2>(GetParam()); }
};

std::string movesTestName(const ::testing::TestParamInfo<std::tuple<Move, Refused, Driver>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
           driverName(std::get<2>(info.param));
}

// Each move must stop with the message, the cursor in the cell, the text selected, nothing of
// the row posted; Esc still cancels.
TEST_P(RefusedValueTest, StopsTheMoveAndKeepsTheTextSelected)
{
    [[maybe_unused]] const auto &[move, refused, storage] = GetParam();
    openForm(sixRows());
    const QList<QVariantList> before = stored();
    const QString field = QString::fromUtf8(refused.field);
    const QString text = QString::fromUtf8(refused.text);

    typeRefused(refused);
    move.perform(*this);
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs.errors.size() + dialogs.questions.size(), 1) << "one message, once";
    const RecordingDialogs::Shown &shown = dialogs.errors.isEmpty() ? dialogs.questions[0] : dialogs.errors[0];
    EXPECT_TRUE(shown.text.startsWith(QString::fromUtf8(refused.message))) << shown.text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(table()->state(), DataSetState::Edit);
    EXPECT_EQ(table()->currentKey(), 5);
    ASSERT_NE(grid()->editor(), nullptr) << "the editor stays open";
    EXPECT_EQ(grid()->model()->currentRow(), 4);
    EXPECT_EQ(grid()->selectedColumn(), column(field));
    EXPECT_EQ(grid()->editor()->text(), text);
    EXPECT_EQ(grid()->editor()->selectedText(), text) << "selected, so typing replaces it";
    EXPECT_EQ(QApplication::focusWidget(), grid()->editor());
    EXPECT_EQ(stored(), before) << "nothing of the row is posted";

    press(Qt::Key_Escape);
    EXPECT_EQ(grid()->editor(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    press(Qt::Key_Down);
    EXPECT_EQ(table()->currentKey(), 6);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(dialogs.errors.size() + dialogs.questions.size(), 1);
}

// After a refusal the editor works as before: the corrected text goes with the row.
TEST_P(CorrectedValueTest, GoesWithTheRow)
{
    [[maybe_unused]] const auto &[move, refused, storage] = GetParam();
    openForm(sixRows());
    typeRefused(refused);
    move.perform(*this);
    ASSERT_NE(grid()->editor(), nullptr);

    type(QString::fromUtf8(refused.corrected));
    move.perform(*this);
    if (table()->state() != DataSetState::Browse) {
        press(Qt::Key_Down); // Tab stayed in the row
    }

    EXPECT_EQ(dialogs.errors.size(), 1) << "only the first attempt was refused";
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    const QVariantList row = query(
        QStringLiteral("SELECT \"项目\", \"%1\" FROM item WHERE \"ID\" = 5").arg(QString::fromUtf8(refused.field))).value(0);
    EXPECT_EQ(row.value(0), QVariant(QStringLiteral("XX")));
    EXPECT_EQ(row.value(1), refused.stored);
}

const Move moves[] = {
    {"Down", [](RefusedValueTestBase &t) { t.press(Qt::Key_Down); }},
    {"Up", [](RefusedValueTestBase &t) { t.press(Qt::Key_Up); }},
    {"Tab", [](RefusedValueTestBase &t) { t.press(Qt::Key_Tab); }},
    {"Enter", [](RefusedValueTestBase &t) {
         t.press(Qt::Key_Return);
         QCoreApplication::processEvents(); // the editor ends Enter in a queued call
     }},
    {"ClickOnAnotherRow", [](RefusedValueTestBase &t) { t.clickRow(5); }},
    {"NavigatorNext", [](RefusedValueTestBase &t) { t.clickNavigator(TDBNavigator::nbNext); }},
    {"NavigatorPost", [](RefusedValueTestBase &t) { t.clickNavigator(TDBNavigator::nbPost); }},
    // Last: a window closing with a correct row is CloseWhileEditingTest's.
    {"Close", [](RefusedValueTestBase &t) { t.closeKeeping(); }},
};

const Refused refusals[] = {
    {"TextInInteger", "com", "abc", "'abc' is not a valid integer for field 'com'", "77", QVariant(77)},
    {"MaybeInBoolean", "是否打印", "maybe", "'maybe' is not a valid boolean for field '是否打印'", "false",
     QVariant(0)},
};

INSTANTIATE_TEST_SUITE_P(Moves, RefusedValueTest,
                         ::testing::Combine(::testing::ValuesIn(moves), ::testing::ValuesIn(refusals), allDrivers),
                         movesTestName);

INSTANTIATE_TEST_SUITE_P(Moves, CorrectedValueTest,
                         ::testing::Combine(::testing::ValuesIn(std::begin(moves), std::end(moves) - 1),
                                            ::testing::ValuesIn(refusals), allDrivers),
                         movesTestName);

class StoredValueTest : public GridFormTest {
protected:
    QVariant storedContent(int id) const
    {
        return database->query(QStringLiteral("SELECT \"内容\" FROM item WHERE ID = ?"), {id}).value(0).value(0);
    }
};

// A 内容 of 76 characters is longer than the field's 50; another program wrote it. Editing it
// must never shorten it unasked: the shortened value is refused, whole, with the length message.
TEST_F(StoredValueTest, EditorShowsALongerStoredTextWholeAndTheFieldRefusesIt)
{
    openForm(sixRows());
    const QString stored76 = repeated(QStringLiteral("长文本"), 25) + QStringLiteral("!");
    ASSERT_EQ(stored76.size(), 76);
    sqliteShell(QStringLiteral("UPDATE item SET \"内容\" = '%1' WHERE ID = 1").arg(stored76));
    table()->refresh();

    selectCell(0, QStringLiteral("内容"));
    EXPECT_EQ(grid()->model()->index(0, column(QStringLiteral("内容"))).data().toString(), stored76);
    press(Qt::Key_F2);
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_EQ(grid()->editor()->text(), stored76) << "loaded whole";
    press(Qt::Key_Tab); // through the cell without a change
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(storedContent(1), QVariant(stored76));

    selectCell(0, QStringLiteral("内容"));
    press(Qt::Key_F2);
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    type(QStringLiteral("字")); // back to 76: never more than what was loaded
    type(QStringLiteral("多"));
    EXPECT_EQ(grid()->editor()->text(), stored76.left(75) + QStringLiteral("字"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Down);

    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].text,
              QStringLiteral("Value for field '内容' is 75 characters long; the field holds at most 50."));
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_EQ(grid()->editor()->text(), stored76.left(75)) << "the typed text is kept";
    EXPECT_EQ(table()->currentKey(), 1);
    EXPECT_EQ(storedContent(1), QVariant(stored76)) << "nothing was cut";
}

// Characters outside the Basic Multilingual Plane are one character each, as the field counts.
TEST_F(StoredValueTest, CharactersOutsideTheBasicPlaneCountOnce)
{
    openForm(sixRows());
    const QString grin = QString::fromUcs4(U"\U0001F600");
    const QString ext = QString::fromUcs4(U"\U00020000");
    const QString stored30 = repeated(grin, 30);
    sqliteShell(QStringLiteral("UPDATE item SET \"内容\" = '%1' WHERE ID = 2").arg(stored30));
    table()->refresh();

    selectCell(1, QStringLiteral("内容"));
    press(Qt::Key_F2);
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_EQ(grid()->editor()->text(), stored30);
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    type(repeated(ext, 21)); // 29 + 21 = 50, the field's size
    type(ext);               // the 51st is not taken
    press(Qt::Key_Down);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(storedContent(2), QVariant(repeated(grin, 29) + repeated(ext, 21)));
}

} // namespace

namespace {

// Ctrl+Tab and Ctrl+Shift+Tab leave the grid, whose Tab moves between cells; the navigator's
// buttons and the window's button are then reached by Tab.
struct KeyboardCase {
    const char *name;
    bool editorOpen; // a cell's editor is open with typed text when the keys come
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char *focused; // object name of the control that has the focus afterwards
};

void PrintTo(const KeyboardCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyboardTest : public GridFormTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardTest, KeysMoveTheFocusBetweenControls)
{
    const KeyboardCase &c = GetParam();
    openForm(sixRows());
    selectCell(2, QStringLiteral("内容"));
    if (c.editorOpen) {
        type(QStringLiteral("改"));
    }
    for (const auto &[key, modifiers] : c.keys) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const QString expected = QString::fromUtf8(c.focused);
    const QString actual = grid()->isAncestorOf(focus) ? QStringLiteral("DBGrid1") : focus->objectName();
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(table()->currentKey(), 3) << "leaving the grid does not move the row";
    if (c.editorOpen) {
        EXPECT_EQ(table()->fieldByName(QStringLiteral("内容"))->asString(), QStringLiteral("改"))
            << "the typed text went to the row as the focus left";
    }
}

const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardTest,
    ::testing::Values(
        // On row 3 every moving button of the navigator is enabled.
        KeyboardCase{"CtrlTabToTheNavigator", false, {{Qt::Key_Tab, ctrl}}, "First"},
        KeyboardCase{"CtrlTabFromTheEditor", true, {{Qt::Key_Tab, ctrl}}, "First"},
        KeyboardCase{"CtrlShiftTabToTheButton", false, {{Qt::Key_Backtab, ctrlShift}}, "Button1"},
        KeyboardCase{"CtrlShiftTabFromTheEditor", true, {{Qt::Key_Backtab, ctrlShift}}, "Button1"},
        KeyboardCase{"TabOnToTheNextButton", false, {{Qt::Key_Tab, ctrl}, {Qt::Key_Tab, {}}}, "Prior"},
        KeyboardCase{"BackToTheGrid", false, {{Qt::Key_Backtab, ctrlShift}, {Qt::Key_Tab, {}}}, "DBGrid1"},
        KeyboardCase{"PlainTabStaysInTheGrid", false, {{Qt::Key_Tab, {}}}, "DBGrid1"}),
    [](const ::testing::TestParamInfo<KeyboardCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Typed as people type: an input method's full-width digits, the many ways to say yes or no.
struct TypedCase {
    const char *name;
    const char *field;
    const char *typed;
    QVariant stored; // in the file after the row was left
    const char *shown;
};

void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypedInputTest : public GridFormTest, public ::testing::WithParamInterface<std::tuple<TypedCase, Driver>> {
protected:
    Driver driver() const override { return std::get<1>(GetParam()); }
};

TEST_P(TypedInputTest, IsStoredAsTheFieldsValueAndShownAsUsual)
{
    const TypedCase &c = std::get<0>(GetParam());
    // Row 1 prints, row 2 does not: each boolean case changes the value.
    openForm({row(QStringLiteral("甲"), 40).content(QStringLiteral("一")).print(true),
              row(QStringLiteral("乙"), 80).content(QStringLiteral("二")).print(false)});
    const QString field = QString::fromUtf8(c.field);
    const int row = field == QStringLiteral("是否打印") && c.stored == QVariant(1) ? 1 : 0;
    selectCell(row, field);
    type(QString::fromUtf8(c.typed));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->model()->index(row, column(field)).data().toString(), QString::fromUtf8(c.shown));
    press(row == 0 ? Qt::Key_Down : Qt::Key_Up);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(storedValue(field, row + 1), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedInputTest,
    ::testing::Combine(
        ::testing::Values(TypedCase{"FullWidthDigits", "com", "１２３", QVariant(123), "123"},
                      TypedCase{"FullWidthMinus", "line", "－４５", QVariant(-45), "-45"},
                      TypedCase{"Shi", "是否打印", "是", QVariant(1), "True"},
                      TypedCase{"Fou", "是否打印", "否", QVariant(0), "False"},
                      TypedCase{"LowerY", "是否打印", "y", QVariant(1), "True"},
                      TypedCase{"No", "是否打印", "No", QVariant(0), "False"},
                      TypedCase{"One", "是否打印", "1", QVariant(1), "True"},
                      TypedCase{"UpperF", "是否打印", "F", QVariant(0), "False"}),
        allDrivers),
    [](const ::testing::TestParamInfo<std::tuple<TypedCase, Driver>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + driverName(std::get<1>(info.param));
    });

// A new row typed into the grid and posted with the navigator, on a server table whose key the
// program numbers; the session ends while the server commits it, after the row is stored.
// Another workstation posts a row meanwhile. Posting again keeps the row the user typed, under
// the number it was stored with, and the other workstation's row under the next.
class GridCutCommitTest : public GridFormTest {
protected:
    Driver driver() const override { return Driver::Postgres; }
};

TEST_F(GridCutCommitTest, ARowStoredWithoutAnAnswerIsPostedOnceAndTheOtherWorkstationsRowStays)
{
    openForm(sixRows());
    exec(QStringLiteral("ALTER TABLE item ALTER COLUMN \"ID\" DROP IDENTITY"));
    table()->close();
    table()->open();
    testsupport::CommitCutter cutter(testServer(), server->databaseName());
    exec(testsupport::CommitCutter::holdingFunction(QStringLiteral("cut")));
    exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON item DEFERRABLE INITIALLY DEFERRED "
                        "FOR EACH ROW EXECUTE FUNCTION cut()"));

    form->DBNavigator1->button(TDBNavigator::nbInsert)->click();
    tabTo(QStringLiteral("项目"));
    type(QStringLiteral("mine"));
    tabTo(QStringLiteral("是否打印"));
    type(QStringLiteral("1"));
    form->DBNavigator1->button(TDBNavigator::nbPost)->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.value(0).text.contains(QStringLiteral("so it may or may not be saved")))
        << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(cutter.cutReaching(1), 1);
    EXPECT_EQ(table()->state(), DataSetState::Insert);
    exec(QStringLiteral("DROP TRIGGER cut ON item"));

    TTable other;
    other.setObjectName(QStringLiteral("Other"));
    other.setSession(application.session());
    other.setDatabaseName(LayoutTable::alias());
    other.setTableName(LayoutTable::tableName());
    other.open();
    other.append();
    other.fieldByName(QStringLiteral("项目"))->setText(QStringLiteral("theirs"));
    other.fieldByName(QStringLiteral("是否打印"))->setText(QStringLiteral("False"));
    other.post();
    EXPECT_EQ(other.currentKey(), 8);

    form->DBNavigator1->button(TDBNavigator::nbPost)->click();
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.value(1).text.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    EXPECT_EQ(table()->currentKey(), 7);
    EXPECT_EQ(storedCount(), 8);
    EXPECT_EQ(storedValue(QStringLiteral("项目"), 7).toString(), QStringLiteral("mine"));
    EXPECT_EQ(storedValue(QStringLiteral("项目"), 8).toString(), QStringLiteral("theirs"));
    EXPECT_EQ(table()->fieldByName(QStringLiteral("项目"))->asString(), QStringLiteral("mine"));
}

} // namespace
