#include "DBGridView.h"

#include "TDBGrid.h"

#include "DBGridDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeaderV2>
#include <QWheelEvent>

namespace forms {

namespace {

// The titles and the row indicator are measured in the font they are drawn in. Qt measures a
// header's sections in bold, to leave room for a highlighted section; the grid highlights none,
// and the bold faces (a CJK one among them) were loaded for that measure alone, at start-up.
class GridHeader : public QHeaderView {
public:
    // Clickable as the table view's own headers are: a click on a title selects its column.
    GridHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        ensurePolished();
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.fontMetrics = fontMetrics();
        if (model()) {
            option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        }
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }
};

} // namespace

DBGridView::DBGridView(TDBGrid *grid) : QTableView(grid), m_grid(grid)
{
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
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
