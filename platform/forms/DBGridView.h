#pragma once

#include <QTableView>

class TDBGrid;

namespace forms {

// The table view inside a data grid. It shows only the grid's screenful of rows, so it never
// scrolls vertically itself: keys, the wheel and clicks on another row move the data set's
// cursor through the grid, which then shows the rows around the new current row.
class DBGridView : public QTableView {
    Q_OBJECT

public:
    // Owned by the grid.
    explicit DBGridView(TDBGrid *grid);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint) override;

private:
    TDBGrid *m_grid;
};

} // namespace forms
