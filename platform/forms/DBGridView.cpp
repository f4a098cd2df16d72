#include "DBGridView.h"

#include "TDBGrid.h"

#include "DBGridDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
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

void DBGridView::mousePressEvent(QMouseEvent *event)
{
    // A click on another cell leaves the one being edited: its text must be taken first.
    const QModelIndex target = indexAt(event->position().toPoint());
    QLineEdit *open = m_grid->editor();
    if (open && target.isValid() && target != m_grid->m_delegate->editorIndex() &&
        !m_grid->commitEditorOrShow()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBGridView::commitData(QWidget *editor)
{
    if (editor == m_grid->editor()) {
        m_keepEditor = !m_grid->commitEditorOrShow();
        return;
    }
    QTableView::commitData(editor);
}

void DBGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool keep = m_keepEditor && hint != QAbstractItemDelegate::RevertModelCache;
    m_keepEditor = false;
    if (keep && editor == m_grid->editor()) {
        return; // Tab or Enter on refused text: the editor stays on its cell
    }
    QTableView::closeEditor(editor, hint);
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
