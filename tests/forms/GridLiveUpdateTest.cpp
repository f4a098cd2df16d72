// The grid shows what another program writes to the file while it sits on screen, without a
// refresh, keeping the current row where the user sees it and the scroll bar where it was.
#include "GridFormFixture.h"

#include <QScrollBar>

namespace {

class GridLiveUpdateTest : public GridFormTest {};

TEST_F(GridLiveUpdateTest, AnotherProgramsChangeShowsOnTheSameRowAndScrollPosition)
{
    std::vector<LayoutRow> rows;
    for (int i = 1; i <= 1000; ++i) {
        rows.push_back(layoutRow(QStringLiteral("项目"), i, QStringLiteral("行%1").arg(i)));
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
        [&] { return model->index(screenRow, contents).data().toString() == QStringLiteral("别人改的"); }, 3000));
    EXPECT_EQ(model->index(below, contents).data().toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(table()->currentKey(), current);
    EXPECT_EQ(model->currentRow(), screenRow);
    EXPECT_EQ(model->keyAt(0), top);
    EXPECT_EQ(grid()->scrollBar()->value(), scrolled);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

} // namespace
