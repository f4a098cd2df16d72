#pragma once

#include <QTableView>

class TDBGrid;

namespace forms {

// The table view inside a data grid. It shows only the grid's screenful of rows, so it never
// scrolls vertically itself: keys, the wheel and clicks on another row move the data set's
// cursor through the grid, which then shows the rows around the new current row.
//
// The open editor's text goes to the data set through the grid; text the field refuses keeps
// the editor open on its cell (Tab, Enter and a click on another cell do not leave it), and
// only Esc closes it unwritten.
class DBGridView : public QTableView {
    Q_OBJECT

public:
    // Owned by the grid.
    explicit DBGridView(TDBGrid *grid);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class ::TDBGrid;
    TDBGrid *m_grid;
    bool m_keepEditor = false; // the last commitData was refused: the close that follows is not
};

} // namespace forms
