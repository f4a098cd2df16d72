// The data grid's input: keys, clicks on rows, the scroll bar, the input method and the focus
// leaving or coming back. Part of TDBGrid (TDBGrid.cpp).
#include "TDBGrid_p.h"

#include "DBGridDelegate.h"
#include "DBGridRows_p.h"
#include "DBGridView.h"
#include "Dialogs.h"
#include "EDatabaseError.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace {

bool inputMethodOff(TColumn::TImeMode mode)
{
    return mode == TColumn::imDisable || mode == TColumn::imClose || mode == TColumn::imAlpha ||
           mode == TColumn::imSAlpha;
}

} // namespace

void TDBGrid::viewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_syncing) {
        return;
    }
    if (current.isValid()) {
        m_column = current.column();
    }
    updateInputMethod();
    TDataSet *data = dataSet();
    if (!data || !current.isValid() || current.row() == m_model->currentRow() ||
        m_model->currentRow() < 0) {
        return;
    }
    const std::optional<qint64> key = m_model->keyAt(current.row());
    act([data, key] {
        data->settleEdits();
        if (key) {
            data->locate(*key);
        }
    });
}

void TDBGrid::moveRows(int delta)
{
    TDataSet *data = dataSet();
    if (!data || !data->active() || delta == 0) {
        return;
    }
    act([data, delta] {
        const bool wasNew = data->state() == DataSetState::Insert;
        const bool appended = !data->insertionKey();
        data->settleEdits();
        if (wasNew && data->state() == DataSetState::Browse) {
            // The untouched new row was dropped; count the move from where it was shown.
            if (delta > 0) {
                if (!appended) {
                    data->moveBy(delta - 1); // the row shown below it is current again
                }
            } else if (appended) {
                data->last();
                data->moveBy(delta + 1);
            } else {
                data->moveBy(delta);
            }
            return;
        }
        data->moveBy(delta);
    });
}

bool TDBGrid::handleKey(QKeyEvent *event)
{
    TDataSet *data = dataSet();
    if (!data || !data->active()) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool control = modifiers == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!modifiers.testFlag(Qt::ControlModifier)) {
            return false;
        }
        leaveByKeyboard(event->key() == Qt::Key_Tab && !modifiers.testFlag(Qt::ShiftModifier));
        return true;
    case Qt::Key_Up:
        if (modifiers != Qt::NoModifier) {
            return false;
        }
        moveRows(-1);
        return true;
    case Qt::Key_Down:
        if (modifiers != Qt::NoModifier) {
            return false;
        }
        act([data] {
            data->takeViewEdits();
            if (data->state() == DataSetState::Insert && !data->modified()) {
                // An untouched appended row stays; an inserted one is dropped, which makes
                // the row shown below it current.
                if (data->insertionKey()) {
                    data->cancel();
                }
                return;
            }
            data->next();
            if (data->eof() && data->state() == DataSetState::Browse && data->canModify()) {
                data->append();
            }
        });
        return true;
    case Qt::Key_PageUp:
        moveRows(-visibleRowCapacity());
        return true;
    case Qt::Key_PageDown:
        moveRows(visibleRowCapacity());
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!control) {
            return false; // first or last column
        }
        act([data, first = event->key() == Qt::Key_Home] {
            data->settleEdits();
            first ? data->first() : data->last();
        });
        return true;
    case Qt::Key_Escape:
        if (data->state() == DataSetState::Edit || data->state() == DataSetState::Insert) {
            act([data] { data->cancel(); });
            return true;
        }
        return false;
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier) {
            return false;
        }
        act([data] {
            data->takeViewEdits();
            data->insert();
        });
        return true;
    case Qt::Key_Delete:
        if (!control) {
            return false;
        }
        act([this, data] {
            if (data->state() == DataSetState::Insert) {
                data->cancel();
                return;
            }
            if (data->isEmpty()) {
                return;
            }
            // No question whose yes can only be refused.
            if (!data->canModify()) {
                throw EDatabaseError(data->readOnlyReason());
            }
            if (forms::confirmRecordDeletion(data)) {
                data->deleteRecord();
            }
        });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!editor() && (m_view->currentIndex().flags() & Qt::ItemIsEditable)) {
            m_view->edit(m_view->currentIndex());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TDBGrid::leaveByKeyboard(bool forward)
{
    QWidget *start = QApplication::focusWidget();
    if (!within(start)) {
        start = m_view;
    }
    QWidget *candidate = start;
    // The focus chain is a ring of every widget of the window: once round at most.
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start) {
            return;
        }
        if (!within(candidate) && candidate->window() == window() && candidate->isVisible() &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TDBGrid::scrollBarAction(int action)
{
    TDataSet *data = dataSet();
    if (!data || !data->active()) {
        return;
    }
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        moveRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        moveRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        moveRows(visibleRowCapacity());
        break;
    case QAbstractSlider::SliderPageStepSub:
        moveRows(-visibleRowCapacity());
        break;
    case QAbstractSlider::SliderToMinimum:
        act([data] { data->takeViewEdits(); data->first(); });
        break;
    case QAbstractSlider::SliderToMaximum:
        act([data] { data->takeViewEdits(); data->last(); });
        break;
    case QAbstractSlider::SliderMove: {
        // The thumb follows the mouse; the rows follow the thumb.
        const double fraction = forms::scrollPosition(m_scrollBar->sliderPosition());
        act([data, fraction] { data->takeViewEdits(); data->seekApproximate(fraction); });
        return;
    }
    default:
        return;
    }
    if (data->active()) {
        m_scrollBar->setSliderPosition(forms::scrollValue(data->approximatePosition()));
    }
}

void TDBGrid::updateInputMethod()
{
    const int column = selectedColumn();
    TColumn::TImeMode mode = column >= 0 ? m_model->columns().value(column).imeMode
                                         : TColumn::imDontCare;
    if (mode == TColumn::imDontCare) {
        mode = m_imeMode;
    }
    const bool off = inputMethodOff(mode);
    const Qt::InputMethodHints hints = off ? Qt::ImhLatinOnly : Qt::ImhNone;
    QList<QWidget *> targets{m_view};
    if (QLineEdit *open = editor()) {
        targets.append(open);
    }
    bool changed = false;
    for (QWidget *target : std::as_const(targets)) {
        if (target->testAttribute(Qt::WA_InputMethodEnabled) == off ||
            target->inputMethodHints() != hints) {
            target->setAttribute(Qt::WA_InputMethodEnabled, !off);
            target->setInputMethodHints(hints);
            changed = true;
        }
    }
    if (changed && within(QApplication::focusWidget())) {
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
    }
}

void TDBGrid::openEditorIfAlwaysShown()
{
    if (!m_alwaysShowEditor || editor()) {
        return;
    }
    // Queued: the view may be in the middle of changing its current cell.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QModelIndex current = m_view->currentIndex();
            if (m_alwaysShowEditor && !editor() && current.isValid() &&
                (current.flags() & Qt::ItemIsEditable)) {
                m_view->edit(current);
            }
        },
        Qt::QueuedConnection);
}

bool TDBGrid::within(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void TDBGrid::focusMoved(QWidget *old, QWidget *now)
{
    // Only a move to another control of the same window counts: a message box or another
    // window taking the focus does not mean the user left the grid.
    if (m_busy > 0 || !now || now->window() != window()) {
        return;
    }
    // Coming back to a cell whose editor stayed open: typing goes on where it was.
    if (now == m_view && !within(old) && editor() &&
        m_view->state() == QAbstractItemView::EditingState) {
        editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!within(old) || within(now)) {
        return;
    }
    TDataSet *data = dataSet();
    if (!data || !data->active()) {
        return;
    }
    ++m_busy;
    bool written = true;
    written = forms::guarded([this, &written] {
        try {
            m_delegate->commitOpenEditor();
        } catch (const EDatabaseError &) {
            // Focus moving on is no move of the row: refused text stays in its open editor
            // without a message, and is refused, with its message, when the row is left,
            // posted or closed.
            written = false;
        }
    }) && written;
    if (written) {
        if (QLineEdit *open = editor()) {
            m_view->closeEditor(open, QAbstractItemDelegate::NoHint);
        }
        forms::guarded([data] { data->settleEdits(); });
    }
    --m_busy;
    follow();
}
