/*
 * Drives the grid and navigator of a form with key presses, clicks and focus changes, then
 * compares the data set's state, the rows the grid's model shows and the rows the database holds.
 * A test opens the form on given rows, picks a cell, acts on it, and reads the outcome from the
 * table, the model and SQL queries. Rows given to selectCell and the model count from 0 while keys
 * count from 1, so in a freshly opened table row 1 has key 2. Questions and errors are collected
 * in dialogs, where a test can queue its answers before acting.
 */
#include "GridFormFixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The numbers land in com, so row 2 holds com 80. The 项目 texts "com" and "ID" are ordinary values
// that happen to equal column names; the delete question quotes “com” for row 2.
std::vector<LayoutRow> threeRows()
{
    return {row(QStringLiteral("项目"), 40).content(QStringLiteral("第一行")),
            row(QStringLiteral("com"), 80).content(QStringLiteral("第二行")),
            row(QStringLiteral("ID"), 120).content(QStringLiteral("第三行"))};
}

// Rows whose optional columns are all NULL.
std::vector<LayoutRow> nullRows()
{
    // With the flag as the one given value, an editor that turned NULL into an empty text or a 0
    // would show up when stored rows are compared.
    return {LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
            LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
            LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}};
}

class DBGridTest : public GridFormTest {};
// What the grid does the same over either driver.
class DBGridDriverTest : public GridFormDriverTest {
protected:
    // Has the database refuse every delete or update of a row with `message`, as a trigger
    // another program added would.
    void refuse(const char *operation, const QString &message)
    {
        // Call this at most once per test and after openForm: the trigger has a fixed name and
        // needs the table item to exist. The message goes into an SQL literal as it is, so it must
        // hold no single quote, and for PostgreSQL no percent sign, which RAISE takes as a
        // placeholder.
        if (driver() == Driver::Sqlite) {
            // RAISE(ABORT) undoes the statement and hands the message back as the error text,
            // which the tests then look for in the error shown.
            exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON item BEGIN SELECT RAISE(ABORT, '%2'); END")
                     .arg(QLatin1String(operation), message));
            return;
        }
        // PostgreSQL triggers cannot carry their own body, so the function must exist before the
        // trigger that names it.
        exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RAISE EXCEPTION '%1'; END$$")
                 .arg(message));
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON item FOR EACH ROW EXECUTE FUNCTION refuse()")
                 .arg(QLatin1String(operation)));
    }
};
INSTANTIATE_TEST_SUITE_P(Drivers, DBGridDriverTest, allDrivers, driverTestName);

TEST_P(DBGridDriverTest, TypingIntoACellPostsTheTextWhenTheRowIsLeft)
{
    openForm(threeRows());
    selectCell(1, QStringLiteral("内容"));
    ASSERT_EQ(table()->currentKey(), 2);

    // The typing replaces the cell's old text 第二行 instead of adding to it, as the stored value
    // below shows.
    type(QStringLiteral("Total 42"));
    EXPECT_EQ(table()->state(), DataSetState::Edit) << "typing starts editing the row";
    press(Qt::Key_Down);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    // The move to row 3 goes through only because the post succeeded;
    // RefusedPostIsShownAndTheTypedRowStays covers the other outcome.
    EXPECT_EQ(table()->currentKey(), 3);
    EXPECT_EQ(storedValue(QStringLiteral("内容"), 2),
              QVariant(QStringLiteral("Total 42")));
}

TEST_P(DBGridDriverTest, MovingThroughCellsWithoutTypingChangesNothing)
{
    openForm(nullRows());
    const QList<QVariantList> before = stored();
    QList<DataSetState> states;
    // Each state is recorded as it is signalled, because a row that went into Edit and back to
    // Browse would look untouched at the end.
    QObject::connect(table(), &TDataSet::stateChanged, [&] { states.append(table()->state()); });

    selectCell(0, QStringLiteral("项目"));
    press(Qt::Key_F2);
    ASSERT_NE(grid()->editor(), nullptr);
    // Starting on 项目, column 1 of 0 to 5, four Tabs reach 是否打印 in column 5 and the fifth wraps to
    // ID in the next row, hence key 2 below.
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_Tab); // closes the editor on one cell and opens it on the next
    }
    EXPECT_EQ(table()->currentKey(), 2) << "the last Tab wrapped to the next row";
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    press(Qt::Key_F2);
    press(Qt::Key_Up);

    EXPECT_FALSE(states.contains(DataSetState::Edit));
    EXPECT_FALSE(states.contains(DataSetState::Insert));
    const QList<QVariantList> after = stored();
    EXPECT_EQ(after, before);
    for (const QVariantList &row : after) {
        // A stored NULL reads as an invalid QVariant and an empty text as a valid one, so this
        // catches an editor that wrote back its empty text.
        EXPECT_FALSE(row.value(1).isValid()) << "项目 stays NULL";
        EXPECT_FALSE(row.value(4).isValid()) << "内容 stays NULL";
    }
}

TEST_F(DBGridTest, EditorHoldsNoMoreThanTheStringFieldsSize)
{
    openForm(threeRows());
    // Typed one key at a time, as characters count: two UTF-16 units are one character.
    const QString wide = QString::fromUcs4(U"\U0001F600");
    // The emoji takes two UTF-16 units, so 50 of them are 100 units; a limit counted in units
    // would stop at 25 characters.
    const struct {
        const char *field;
        QString character;
        int kept; // characters the editor holds after 60 were typed
    } cases[] = {
        {"项目", QStringLiteral("x"), 50},
        {"内容", wide, 50},
        {"com", QStringLiteral("1"), 60}, // not a string: no limit of its own
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        selectCell(0, QString::fromUtf8(c.field));
        for (int i = 0; i < 60; ++i) {
            type(c.character);
        }
        ASSERT_NE(grid()->editor(), nullptr);
        // The text's own length() would give 100 for the emoji, so characters are counted as the
        // field counts them.
        EXPECT_EQ(TField::characterCount(grid()->editor()->text()), c.kept);
        // The first Escape closes the editor and the second cancels the row, so the next case
        // starts from an unedited row and the 60 digits typed into com are never posted.
        press(Qt::Key_Escape);
        EXPECT_EQ(grid()->editor(), nullptr);
        press(Qt::Key_Escape); // and the row
    }
}

TEST_P(DBGridDriverTest, UntouchedInsertedRowIsDroppedWhenTheGridLosesFocus)
{
    openForm(threeRows());
    selectCell(1, QStringLiteral("项目"));
    press(Qt::Key_Insert);
    ASSERT_EQ(table()->state(), DataSetState::Insert);
    // The fourth row exists only in the grid until it is posted; the database keeps its three rows
    // throughout.
    EXPECT_EQ(grid()->model()->rowCount(), 4) << "the new row shows";
    EXPECT_EQ(grid()->model()->currentRow(), 1) << "in the current row's place";

    form->Button1->setFocus();
    QCoreApplication::processEvents();

    EXPECT_EQ(table()->state(), DataSetState::Browse);
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    // Dropping the new row returns to the row that was current before the insert.
    EXPECT_EQ(table()->currentKey(), 2);
    EXPECT_EQ(storedCount(), 3);
}

TEST_P(DBGridDriverTest, InsertedRowWithTypedValueSurvivesFocusLossAndPostsOnLeaving)
{
    openForm(threeRows());
    selectCell(2, QStringLiteral("项目"));
    press(Qt::Key_Down); // on the last row: appends
    ASSERT_EQ(table()->state(), DataSetState::Insert);
    EXPECT_FALSE(table()->insertionKey().has_value());
    EXPECT_EQ(grid()->model()->currentRow(), 3);
    type(QStringLiteral("line"));
    // Changing cells within the new row must not post it, or the row would be stored before 是否打印
    // is typed.
    selectCell(3, QStringLiteral("是否打印")); // the same row: no move
    type(QStringLiteral("False"));

    // The same focus loss drops an untouched new row; the typed values make the difference here.
    form->Button1->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(table()->state(), DataSetState::Insert) << "a row with a value is kept";

    grid()->setFocus();
    press(Qt::Key_Up);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    EXPECT_EQ(storedCount(), 4);
    // The appended row gets key 4, the columns nobody typed into stay NULL, and the typed text
    // "False" is stored as 0.
    EXPECT_EQ(stored().value(3), QVariantList({4, QStringLiteral("line"), QVariant(), QVariant(),
                                                QVariant(), 0}));
}

TEST_P(DBGridDriverTest, EscapeClosesTheEditorThenCancelsTheRow)
{
    openForm(threeRows());
    const QList<QVariantList> before = stored();
    selectCell(0, QStringLiteral("内容"));
    type(QStringLiteral("changed"));
    press(Qt::Key_Escape);
    EXPECT_EQ(grid()->editor(), nullptr);
    // The typed text has left the editor but the row is still being edited, so the second Escape
    // is needed to give it up.
    EXPECT_EQ(table()->state(), DataSetState::Edit);
    press(Qt::Key_Escape);
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    // Leaving the row would post it if it were still in Edit, so this shows that the cancel really
    // dropped the change.
    press(Qt::Key_Down);
    EXPECT_EQ(stored(), before);
}

TEST_P(DBGridDriverTest, DeleteAsksFirstAndANoKeepsTheRow)
{
    openForm(threeRows());
    selectCell(1, QStringLiteral("项目"));
    dialogs.answers = {false};
    press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Delete the row with ID 2 (项目 “com”)?"));
    EXPECT_EQ(storedCount(), 3);

    dialogs.answers = {true};
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 2);
    EXPECT_TRUE(query(QStringLiteral("SELECT 1 FROM item WHERE \"ID\" = 2")).isEmpty());
    // The row after the deleted one becomes current.
    EXPECT_EQ(table()->currentKey(), 3);
    EXPECT_EQ(grid()->model()->rowCount(), 2);
}

TEST_P(DBGridDriverTest, RefusedDeleteIsShownAndTheRowStays)
{
    openForm(threeRows());
    refuse("DELETE", QStringLiteral("rows are kept"));
    selectCell(1, QStringLiteral("项目"));
    // No answer is queued, yet the delete has to reach the trigger, so this test relies on the
    // question being answered yes by default.
    press(Qt::Key_Delete, Qt::ControlModifier);

    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("rows are kept")))
        << dialogs.errors[0].text.toStdString();
    EXPECT_EQ(storedCount(), 3);
    EXPECT_EQ(table()->currentKey(), 2);
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    // The data set and the model each keep a current row; checking both catches a grid that moved
    // on although the data set stayed.
    EXPECT_EQ(grid()->model()->keyAt(grid()->model()->currentRow()), 2);
}

TEST_P(DBGridDriverTest, RefusedPostIsShownAndTheTypedRowStays)
{
    openForm(threeRows());
    refuse("UPDATE", QStringLiteral("rows are frozen"));
    selectCell(0, QStringLiteral("内容"));
    type(QStringLiteral("new"));
    // Leaving the row tries to post it; the refusal must also stop the move, so row 0 stays
    // current with its typing.
    press(Qt::Key_Down);

    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("rows are frozen")))
        << dialogs.errors[0].text.toStdString();
    EXPECT_EQ(dialogs.errors[0].caption, application.Title());
    EXPECT_EQ(table()->state(), DataSetState::Edit);
    EXPECT_EQ(table()->currentKey(), 1);
    EXPECT_EQ(grid()->model()->currentRow(), 0);
    EXPECT_EQ(grid()->model()->index(0, column(QStringLiteral("内容"))).data().toString(),
              QStringLiteral("new"));
    // The grid shows the typed text while the database still holds the old one.
    EXPECT_EQ(storedValue(QStringLiteral("内容"), 1),
              QVariant(QStringLiteral("第一行")));
}

TEST_F(DBGridTest, AlphaColumnTurnsTheInputMethodOff)
{
    openForm(threeRows());
    selectCell(0, QStringLiteral("是否打印"));
    EXPECT_FALSE(view()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(view()->inputMethodHints(), Qt::ImhLatinOnly);
    press(Qt::Key_F2);
    ASSERT_NE(grid()->editor(), nullptr);
    // The editor is a widget of its own, so the input method has to be turned off there as well as
    // on the view.
    EXPECT_FALSE(grid()->editor()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(grid()->editor()->inputMethodHints().testFlag(Qt::ImhLatinOnly));
    press(Qt::Key_Escape);

    // Moving to another column must turn the input method back on; a setting left over from 是否打印
    // would block Chinese input in 内容.
    selectCell(0, QStringLiteral("内容"));
    EXPECT_TRUE(view()->testAttribute(Qt::WA_InputMethodEnabled));
    press(Qt::Key_F2);
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_TRUE(grid()->editor()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(DBGridTest, ShowsTitlesBooleansAndTheRowIndicator)
{
    openForm(threeRows());
    forms::DBGridModel *model = grid()->model();
    QStringList titles;
    for (int i = 0; i < model->columnCount(); ++i) {
        titles << model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(titles, QStringList({QStringLiteral("ID"), QStringLiteral("项目"), QStringLiteral("com"),
                                   QStringLiteral("line"), QStringLiteral("内容"), QStringLiteral("是否打印")}));
    EXPECT_EQ(model->index(1, column(QStringLiteral("是否打印"))).data().toString(), QStringLiteral("True"));
    EXPECT_EQ(view()->columnWidth(column(QStringLiteral("项目"))), 150);

    selectCell(1, QStringLiteral("内容"));
    // The current row is marked with a right-pointing triangle while browsing and with "I" once
    // typing starts; other rows have no mark.
    EXPECT_EQ(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString(QChar(0x25B6)));
    EXPECT_EQ(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    type(QStringLiteral("x"));
    EXPECT_EQ(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("I"));
}

// The title row is as tall as its Latin and Chinese titles in the title font, whichever size that
// font is given: the titles are measured in the font they are drawn in.
TEST_F(DBGridTest, TitleRowFitsItsTitlesInTheTitleFont)
{
    openForm(threeRows());
    QHeaderView *titles = view()->horizontalHeader();
    for (const int height : {-11, -24, -40}) {
        grid()->titleFont()->setHeight(height);
        const QFontMetrics metrics(grid()->titleFont()->toQFont());
        // Both scripts are measured because Chinese glyphs may come from a fallback font with
        // another height than the Latin ones.
        const int needed = std::max(metrics.boundingRect(QStringLiteral("项目")).height(),
                                    metrics.boundingRect(QStringLiteral("line")).height());
        EXPECT_GE(titles->sizeHint().height(), needed) << "title font height " << height;
        // The upper bound, one font height above the need, catches a title row that is merely tall
        // enough for the largest font.
        EXPECT_LE(titles->sizeHint().height(), needed + metrics.height()) << "title font height " << height;
    }
}

// A column the database computes is shown and cannot be edited; a text far longer than any
// cell shows its start in the cell and whole in the editor.
TEST_F(DBGridTest, GeneratedColumnsAreReadOnlyAndLongTextsShowTheirStart)
{
    openForm(threeRows());
    // The table is closed while its columns change and reopened afterwards, so that its fields are
    // read from the new schema.
    table()->close();
    database->exec(QStringLiteral("ALTER TABLE item DROP COLUMN line"));
    // SQLite can add a generated column to an existing table only as VIRTUAL. The new line column
    // comes last, so cells are looked up by column name; row 2 computes 80 + 1 = 81.
    database->exec(QStringLiteral("ALTER TABLE item ADD COLUMN line INTEGER GENERATED ALWAYS AS (com + 1) VIRTUAL"));
    const QString longText = QStringLiteral("长") + QString(199999, u'x');
    database->exec(QStringLiteral("UPDATE item SET \"内容\" = ? WHERE ID = 2"), {longText});
    table()->open();
    forms::DBGridModel *model = grid()->model();

    const QModelIndex line = model->index(1, column(QStringLiteral("line")));
    EXPECT_EQ(line.data().toString(), QStringLiteral("81"));
    EXPECT_FALSE(model->flags(line).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(1, column(QStringLiteral("com")))).testFlag(Qt::ItemIsEditable));

    const QModelIndex content = model->index(1, column(QStringLiteral("内容")));
    const QString shown = content.data(Qt::DisplayRole).toString();
    // The cell shows the first ShownCharacters characters and an ellipsis, while EditRole below
    // returns the whole text; an editor filled from the shown text would cut the value on posting.
    EXPECT_EQ(shown, longText.left(forms::DBGridModel::ShownCharacters) + QChar(0x2026));
    EXPECT_EQ(content.data(Qt::EditRole).toString(), longText);
    // Nothing of it is written by showing it.
    EXPECT_EQ(database->query(QStringLiteral("SELECT length(\"内容\") FROM item WHERE ID = 2")).value(0).value(0),
              QVariant(200000LL));
}

TEST_F(DBGridTest, AlwaysShownEditorFollowsTheCurrentCellWithoutEditing)
{
    openForm(threeRows());
    grid()->setAlwaysShowEditor(true);
    selectCell(0, QStringLiteral("内容"));
    QCoreApplication::processEvents();
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_EQ(grid()->editor()->text(), QStringLiteral("第一行"));

    press(Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(table()->currentKey(), 2);
    ASSERT_NE(grid()->editor(), nullptr);
    EXPECT_EQ(grid()->editor()->text(), QStringLiteral("第二行"));
    // An editor that is merely open does not put the row into Edit; only typing does.
    EXPECT_EQ(table()->state(), DataSetState::Browse);
}

TEST_F(DBGridTest, LargeTableShowsOneScreenfulAndScrollsByPosition)
{
    std::vector<LayoutRow> rows(100000, row(QStringLiteral("项目"), 40).content(QStringLiteral("内容")));
    openForm(rows);
    forms::DBGridModel *model = grid()->model();
    const int screenful = grid()->visibleRowCapacity();
    EXPECT_GT(screenful, 5);
    EXPECT_LT(screenful, 40);
    // The model holds one screenful of the 100000 rows, so rowCount() is not the size of the
    // table.
    EXPECT_EQ(model->rowCount(), screenful);
    EXPECT_EQ(model->keyAt(0), 1);

    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(table()->currentKey(), 100000);
    EXPECT_EQ(model->rowCount(), screenful);
    EXPECT_EQ(model->currentRow(), screenful - 1) << "the last row shows at the bottom";
    EXPECT_EQ(grid()->scrollBar()->value(), grid()->scrollBar()->maximum());

    press(Qt::Key_PageUp);
    // Page Up moves by a full screenful: with 20 rows showing, from key 100000 to 99980.
    EXPECT_EQ(table()->currentKey(), 100000 - screenful);
    EXPECT_EQ(model->rowCount(), screenful);

    QScrollBar *bar = grid()->scrollBar();
    bar->setSliderPosition((bar->minimum() + bar->maximum()) / 2);
    // SliderMove makes the bar report an action, as a user's drag does, and the grid answers by
    // moving the current row.
    bar->triggerAction(QAbstractSlider::SliderMove);
    // A missing key becomes 0 and fails the range check. The range is wide because a slider
    // position finds a row only roughly.
    const qint64 middle = table()->currentKey().value_or(0);
    EXPECT_GT(middle, 30000);
    EXPECT_LT(middle, 70000);
    EXPECT_EQ(model->rowCount(), screenful);
}

// Jumping between the ends changes the shown rows in place: the view keeps its state (no model
// reset), the current cell follows the row and keeps its column, and a taller grid shows more.
TEST_P(DBGridDriverTest, NavigatorJumpsRefreshTheRowsInPlaceAndResizingRefills)
{
    std::vector<LayoutRow> rows;
    for (int i = 1; i <= 1000; ++i) {
        rows.push_back(row(QStringLiteral("项目"), i).content(QStringLiteral("行%1").arg(i)));
    }
    openForm(rows);
    forms::DBGridModel *model = grid()->model();
    const int screenful = grid()->visibleRowCapacity();
    const int contents = column(QStringLiteral("内容"));
    selectCell(2, QStringLiteral("内容"));
    // Created after openForm, so resets while the table opens are not counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    auto shownText = [&](int row) { return model->index(row, contents).data().toString(); };

    struct Jump {
        TDBNavigator::TNavigateBtn button;
        qint64 key;        // the current row afterwards
        int screenRow;     // where it shows
        qint64 firstShown; // the key of the top row
    };
    // With 20 rows showing, the last row is in screen row 19 under a top row with key 1000 - 20 +
    // 1 = 981. Going to the end twice also checks the jump from the very top.
    const Jump jumps[] = {
        {TDBNavigator::nbLast, 1000, screenful - 1, 1000 - screenful + 1},
        {TDBNavigator::nbFirst, 1, 0, 1},
        {TDBNavigator::nbLast, 1000, screenful - 1, 1000 - screenful + 1},
    };
    for (const Jump &jump : jumps) {
        form->DBNavigator1->click(jump.button);
        QCoreApplication::processEvents();
        EXPECT_EQ(table()->currentKey(), jump.key);
        ASSERT_EQ(model->rowCount(), screenful);
        EXPECT_EQ(model->currentRow(), jump.screenRow);
        EXPECT_EQ(model->keyAt(0), jump.firstShown);
        EXPECT_EQ(shownText(0), QStringLiteral("行%1").arg(jump.firstShown));
        EXPECT_EQ(shownText(jump.screenRow), QStringLiteral("行%1").arg(jump.key));
        EXPECT_EQ(view()->currentIndex(), model->index(jump.screenRow, contents));
        // Exactly one cell may be selected; a selection left on the row shown before would make
        // the list longer.
        EXPECT_EQ(view()->selectionModel()->selectedIndexes(),
                  QModelIndexList{model->index(jump.screenRow, contents)});
    }
    EXPECT_EQ(resets.count(), 0);

    // The kept capacity follows the size.
    const int rowHeight = view()->verticalHeader()->defaultSectionSize();
    // Growing by five row heights makes room for exactly five more rows. The last row is current
    // and nothing follows it, so the extra rows must come in above and key 1000 stays at the
    // bottom.
    grid()->setHeight(grid()->height() + 5 * rowHeight);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->visibleRowCapacity(), screenful + 5);
    EXPECT_EQ(model->rowCount(), screenful + 5);
    EXPECT_EQ(model->keyAt(model->rowCount() - 1), 1000);
}

TEST_F(DBGridTest, ScreenshotOfTheGridAndNavigator)
{
    openForm(LayoutTable::sampleRows());
    selectCell(2, QStringLiteral("内容"));
    const QImage image = form->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grab is in device pixels: at a ratio of 2, a form 400 wide gives an image 800 wide.
    EXPECT_EQ(image.size(), form->size() * image.devicePixelRatio());
    // The folder and the picture in it are removed when this object goes out of scope.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid()) << folder.errorString().toStdString();
    const QString path = folder.filePath(QStringLiteral("grid.png"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace
