#include "DBGridView.h"

#include "TDBGrid.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace forms {

DBGridView::DBGridView(TDBGrid *grid) : QTableView(grid), m_grid(grid)
{
}

void DBGridView::keyPressEvent(QKeyEvent *event)
{
    if (m_grid->handleKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGridView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        m_grid->moveRows(-steps);
    } else if (event->angleDelta().x() != 0) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
}

void DBGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_grid->viewCurrentChanged(current, previous);
}

void DBGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Every row of the window is on screen; only the columns scroll.
    if (!index.isValid()) {
        return;
    }
    const int vertical = verticalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    verticalScrollBar()->setValue(vertical);
}

} // namespace forms
