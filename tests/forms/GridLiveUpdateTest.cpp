// The grid shows what another program writes to the file while it sits on screen, without a
// refresh, keeping the current row where the user sees it and the scroll bar where it was, and
// a row being typed into as the user has it.
#include "GridFormFixture.h"

#include <QScrollBar>

namespace {

// Six looks of the table's watch: the bound only ends a test that would otherwise wait for ever.
constexpr int watchBound = 6 * TTable::watchIntervalMs;

class GridLiveUpdateTest : public GridFormTest {};

TEST_F(GridLiveUpdateTest, AnotherProgramsChangeShowsOnTheSameRowAndScrollPosition)
{
    std::vector<LayoutRow> rows;
    for (int i = 1; i <= 1000; ++i) {
        rows.push_back(row(QStringLiteral("项目"), i).content(QStringLiteral("行%1").arg(i)));
    }
    openForm(rows);
    forms::DBGridModel *model = grid()->model();
    for (int i = 0; i < 30; ++i) {
        press(Qt::Key_PageDown);
    }
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    QCoreApplication::processEvents();
    const std::optional<qint64> current = table()->currentKey();
    ASSERT_TRUE(current.has_value());
    ASSERT_GT(*current, 100);
    const int screenRow = model->currentRow();
    const std::optional<qint64> top = model->keyAt(0);
    const int scrolled = grid()->scrollBar()->value();
    ASSERT_GT(scrolled, grid()->scrollBar()->minimum());
    const int contents = column(QStringLiteral("内容"));
    const int below = screenRow + 1;

    sqliteShell(QStringLiteral("UPDATE item SET \"内容\" = '别人改的' WHERE ID IN (%1, %2)")
                    .arg(*current)
                    .arg(model->keyAt(below).value_or(0)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return model->index(screenRow, contents).data().toString() == QStringLiteral("别人改的"); }, watchBound));
    EXPECT_EQ(model->index(below, contents).data().toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(table()->currentKey(), current);
    EXPECT_EQ(model->currentRow(), screenRow);
    EXPECT_EQ(model->keyAt(0), top);
    EXPECT_EQ(grid()->scrollBar()->value(), scrolled);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// The user types into row 3 of five, all on screen, while another program deletes the row
// above, changes the edited row and the one below it, and adds a row at the end.
TEST_F(GridLiveUpdateTest, OtherRowsShowWhileTheUserTypesAndTheEditedRowStaysAsTyped)
{
    std::vector<LayoutRow> rows;
    for (int i = 1; i <= 5; ++i) {
        rows.push_back(row(QStringLiteral("项目%1").arg(i), i).content(QStringLiteral("行%1").arg(i)));
    }
    openForm(rows);
    forms::DBGridModel *model = grid()->model();
    const int contents = column(QStringLiteral("内容"));
    selectCell(2, QStringLiteral("内容"));
    type(QStringLiteral("正在输入"));
    QLineEdit *editor = grid()->editor();
    ASSERT_NE(editor, nullptr);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(table()->state(), DataSetState::Edit);

    sqliteShell(QStringLiteral("DELETE FROM item WHERE ID = 1; UPDATE item SET \"内容\" = '别人改的' WHERE ID IN (3, 4); "
                               "INSERT INTO item (\"项目\", com, line, \"内容\", \"是否打印\") VALUES ('新', 6, 0, '新行', 1);"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 5 && model->keyAt(4) == qint64(6); }, watchBound));
    EXPECT_EQ(model->keyAt(0), qint64(2));
    EXPECT_EQ(model->currentRow(), 1);
    EXPECT_EQ(model->index(2, contents).data().toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(model->index(4, contents).data().toString(), QStringLiteral("新行"));
    EXPECT_EQ(grid()->editor(), editor) << "the editor was closed";
    EXPECT_EQ(editor->text(), QStringLiteral("正在输入"));
    EXPECT_EQ(editor->cursorPosition(), 2);
    EXPECT_EQ(view()->currentIndex(), model->index(1, contents));
    EXPECT_EQ(table()->state(), DataSetState::Edit);

    // Posting the edited row meets the other program's change: the user is asked, and going
    // on editing keeps the typing.
    press(Qt::Key_Down);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    ASSERT_EQ(dialogs.conflicts.size(), 1);
    EXPECT_TRUE(dialogs.conflicts.front().message.contains(QStringLiteral("changed by another user")))
        << dialogs.conflicts.front().message.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Edit);
    EXPECT_EQ(table()->currentKey(), qint64(3));
    EXPECT_EQ(table()->fieldByName(QStringLiteral("内容"))->asString(), QStringLiteral("正在输入"));
    EXPECT_EQ(stored().value(1).value(4), QVariant(QStringLiteral("别人改的")));
}

} // namespace
