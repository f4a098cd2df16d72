#include "TDBGrid.h"

#include "DBGridDelegate.h"
#include "DBGridView.h"
#include "Dialogs.h"
#include "EDatabaseError.h"
#include "Guarded.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// The scroll bar shows the data set's approximate position in this many steps.
constexpr int ScrollSteps = 1000;

bool inputMethodOff(TColumn::TImeMode mode)
{
    return mode == TColumn::imDisable || mode == TColumn::imClose || mode == TColumn::imAlpha ||
           mode == TColumn::imSAlpha;
}
} // namespace

TDBGrid::TDBGrid(QWidget *owner)
    : QFrame(owner),
      m_view(new forms::DBGridView(this)),
      m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_model(new forms::DBGridModel(this)),
      m_delegate(new forms::DBGridDelegate(m_model, this)),
      m_columns(new TOwnedCollection<TColumn>(this)),
      m_titleFont(new TFont(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_columns->setObjectName(QStringLiteral("Columns"));
    m_titleFont->setObjectName(QStringLiteral("TitleFont"));

    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::DoubleClicked |
                            QAbstractItemView::SelectedClicked);
    m_view->setTabKeyNavigation(true);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    QHeaderView *titles = m_view->horizontalHeader();
    titles->setSectionsMovable(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView *indicator = m_view->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
    setFocusProxy(m_view);
    setFocusPolicy(Qt::StrongFocus);

    m_scrollBar->setRange(0, ScrollSteps);
    m_scrollBar->setPageStep(ScrollSteps / 10);
    m_scrollBar->setEnabled(false);
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &TDBGrid::scrollBarAction);
    connect(m_scrollBar, &QAbstractSlider::sliderReleased, this, &TDBGrid::sync);

    connect(m_columns, &TCollection::changed, this, [this] {
        for (int i = 0; i < m_columns->count(); ++i) {
            connect(m_columns->at(i), &TColumn::changed, this, &TDBGrid::rebuildColumns,
                    Qt::UniqueConnection);
        }
        rebuildColumns();
    });
    connect(m_titleFont, &TFont::changed, this, [this] {
        m_view->horizontalHeader()->setFont(m_titleFont->toQFont());
        capacityChanged();
    });
    connect(m_delegate, &forms::DBGridDelegate::textEdited, this, [this] {
        TDataSet *data = dataSet();
        if (data && data->state() == DataSetState::Browse) {
            act([data] { data->edit(); });
        }
    });
    connect(m_delegate, &forms::DBGridDelegate::editorCreated, this, [this] {
        updateInputMethod();
    });
    connect(qApp, &QApplication::focusChanged, this, &TDBGrid::focusMoved);

    m_alwaysShowEditor = QLocale::system().language() == QLocale::Korean;
    m_view->horizontalHeader()->setFont(m_titleFont->toQFont());
    layoutChildren();
}

TDBGrid::~TDBGrid()
{
    // The children go after this object has stopped being a grid: nothing may call back.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(m_delegate, nullptr, this, nullptr);
    disconnect(m_scrollBar, nullptr, this, nullptr);
    if (m_dataSource) {
        disconnect(m_dataSource, nullptr, this, nullptr);
    }
    m_view->setModel(nullptr);
}

QTableView *TDBGrid::view() const
{
    return m_view;
}

QLineEdit *TDBGrid::editor() const
{
    return m_delegate->editor();
}

TDataSet *TDBGrid::dataSet() const
{
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

void TDBGrid::setDataSource(TDataSource *source)
{
    if (source == m_dataSource) {
        return;
    }
    if (m_dataSource) {
        disconnect(m_dataSource, nullptr, this, nullptr);
    }
    m_dataSource = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, &TDBGrid::dataSetSwitched);
        connect(source, &TDataSource::stateChanged, this, &TDBGrid::sync);
        connect(source, &TDataSource::scrolled, this, &TDBGrid::sync);
        connect(source, &TDataSource::dataChanged, this, &TDBGrid::sync);
        connect(source, &TDataSource::fieldChanged, m_model, &forms::DBGridModel::currentRowChanged);
        // Moves the grid makes itself have written the editor before; a refusal here cannot
        // stop the data set, but it is shown.
        connect(source, &TDataSource::aboutToLeaveRow, this, [this] { commitEditorOrShow(); });
        connect(source, &QObject::destroyed, this, [this] { dataSetSwitched(); });
    }
    dataSetSwitched();
}

void TDBGrid::dataSetSwitched()
{
    m_model->setDataSet(dataSet());
    m_shownFields.clear();
    rebuildColumns();
    sync();
}

void TDBGrid::setImeMode(TColumn::TImeMode mode)
{
    m_imeMode = mode;
    updateInputMethod();
}

void TDBGrid::setAlwaysShowEditor(bool on)
{
    m_alwaysShowEditor = on;
    openEditorIfAlwaysShown();
}

void TDBGrid::commitEditor()
{
    try {
        m_delegate->commitOpenEditor();
    } catch (...) {
        if (QLineEdit *open = editor()) {
            open->setFocus(Qt::OtherFocusReason);
        }
        throw;
    }
}

bool TDBGrid::commitEditorOrShow()
{
    ++m_busy; // the message box taking the focus is not the user leaving the grid
    const bool written = forms::guarded([this] { commitEditor(); });
    --m_busy;
    return written;
}

void TDBGrid::discardEditor()
{
    if (QLineEdit *open = editor()) {
        open->setModified(false);
        m_view->closeEditor(open, QAbstractItemDelegate::RevertModelCache);
    }
}

int TDBGrid::selectedColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

int TDBGrid::visibleRowCapacity() const
{
    // Measuring the titles shapes text: kept until the size, a font or the columns change.
    if (m_capacity > 0) {
        return m_capacity;
    }
    // From the grid's own size: a hidden grid has not laid out its children yet.
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    const int titleHeight = m_view->horizontalHeader()->sizeHint().height();
    int available = height() - 2 * frameWidth() - titleHeight;
    int columnsWidth = m_view->verticalHeader()->width();
    for (const forms::GridColumn &column : m_model->columns()) {
        columnsWidth += column.width;
    }
    if (columnsWidth > width() - 2 * frameWidth() - m_scrollBar->sizeHint().width()) {
        available -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
    m_capacity = std::max(1, available / rowHeight);
    return m_capacity;
}

int TDBGrid::defaultWidth(const TField *field, const QString &title, int characterWidth,
                          const QFontMetrics &titles)
{
    int characters = 10;
    if (field) {
        switch (field->kind()) {
        case FieldKind::String:
            characters = field->size() > 0 ? std::clamp(field->size(), 1, 25) : 25;
            break;
        case FieldKind::Integer:
        case FieldKind::AutoInc:
            characters = 8;
            break;
        case FieldKind::Boolean:
            characters = 5;
            break;
        case FieldKind::Other:
            break;
        }
    }
    const int cells = characterWidth * characters + 8;
    const int titleWidth = titles.horizontalAdvance(title) + 8;
    return std::max(cells, titleWidth);
}

void TDBGrid::loaded()
{
    m_loading = false;
    m_shownFields.clear();
    rebuildColumns();
}

void TDBGrid::rebuildColumns()
{
    if (m_loading) {
        return;
    }
    capacityChanged();
    TDataSet *data = dataSet();
    const bool open = data && data->active();
    m_shownFields = open ? data->fields() : QList<TField *>();
    QList<forms::GridColumn> shown;
    // Measured once per rebuild, and only when a column needs a default width.
    std::optional<int> characterWidth;
    std::optional<QFontMetrics> titleMetrics;
    auto defaultFor = [&](const TField *field, const QString &title) {
        if (!characterWidth) {
            characterWidth = QFontMetrics(m_view->font()).averageCharWidth();
            titleMetrics.emplace(m_titleFont->toQFont());
        }
        return defaultWidth(field, title, *characterWidth, *titleMetrics);
    };
    if (m_columns->count() > 0) {
        for (int i = 0; i < m_columns->count(); ++i) {
            const TColumn *column = m_columns->at(i);
            if (!column->visible()) {
                continue;
            }
            TField *field = open ? data->findField(column->fieldName()) : nullptr;
            const QString title = field ? field->fieldName() : column->fieldName();
            const int width = column->width() > 0 ? column->width() : defaultFor(field, title);
            shown.append({field, title, width, column->imeMode()});
        }
    } else {
        for (TField *field : std::as_const(m_shownFields)) {
            shown.append({field, field->fieldName(), defaultFor(field, field->fieldName()),
                          TColumn::imDontCare});
        }
    }
    m_model->setColumns(shown);
    for (int i = 0; i < shown.size(); ++i) {
        m_view->setColumnWidth(i, shown[i].width);
    }
    sync();
}

template <class F>
void TDBGrid::act(F &&action)
{
    ++m_busy;
    forms::guarded(std::forward<F>(action));
    --m_busy;
    sync();
}

void TDBGrid::sync()
{
    if (m_syncing || m_loading) {
        return;
    }
    const QScopedValueRollback<bool> guard(m_syncing, true);

    TDataSet *data = dataSet();
    if (!data || !data->active()) {
        if (m_model->rowCount() > 0) {
            m_model->clearWindow();
        }
        m_scrollBar->setEnabled(false);
        return;
    }
    if (data->fields() != m_shownFields) {
        rebuildColumns();
    }

    const int capacity = visibleRowCapacity();
    // A jump to an end then reads this screenful with the row itself.
    data->setWindowRows(capacity);
    const std::vector<RowData> &old = m_model->window();
    const int oldCurrent = m_model->currentRow();
    const bool oldNew = m_model->currentIsNew();
    std::vector<RowData> rows;
    int current = -1;
    const bool inserting = data->state() == DataSetState::Insert;
    if (inserting) {
        const std::optional<qint64> before = data->insertionKey();
        int place = -1; // where the row shown before the new one is in the old window
        for (std::size_t i = 0; before && i < old.size(); ++i) {
            if (old[i].key == *before && !(oldNew && int(i) == oldCurrent)) {
                place = int(i);
                break;
            }
        }
        if (oldNew && oldCurrent >= 0) {
            rows = old;
            current = oldCurrent;
        } else if (!before) {
            // Appended: the new row comes after the last one.
            rows = data->lastRows(capacity - 1);
            current = int(rows.size());
            rows.push_back(RowData{});
        } else if (place >= 0) {
            // The new row takes the current row's place; the rows below move down.
            rows = old;
            current = place;
            rows.insert(rows.begin() + current, RowData{});
            if (int(rows.size()) > capacity) {
                rows.resize(std::size_t(capacity));
            }
        } else {
            rows.push_back(RowData{});
            current = 0;
            std::vector<RowData> below = data->rowsAfter(*before - 1, capacity - 1);
            rows.insert(rows.end(), std::make_move_iterator(below.begin()),
                        std::make_move_iterator(below.end()));
        }
    } else if (const std::optional<qint64> key = data->currentKey()) {
        // Keep the current row where the user sees it when it is still on screen; a row
        // reached beyond the shown ones comes in at the edge it was reached from.
        int screenRow = -1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old[i].key == *key && !(oldNew && int(i) == oldCurrent)) {
                screenRow = int(i);
                if (oldNew && screenRow > oldCurrent) {
                    --screenRow; // the dropped new row no longer pushes it down
                }
                break;
            }
        }
        if (screenRow < 0) {
            if (oldNew) {
                screenRow = oldCurrent;
            } else if (!old.empty() && *key > old.back().key) {
                screenRow = capacity - 1;
            } else {
                screenRow = 0;
            }
        }
        screenRow = std::clamp(screenRow, 0, capacity - 1);
        std::vector<RowData> before = data->rowsBefore(*key, screenRow);
        std::vector<RowData> after = data->rowsAfter(*key, capacity - 1 - int(before.size()));
        if (int(before.size() + after.size()) + 1 < capacity && int(before.size()) == screenRow &&
            screenRow > 0) {
            before = data->rowsBefore(*key, capacity - 1 - int(after.size()));
        }
        rows = std::move(before);
        current = int(rows.size());
        RowData here{*key, {}};
        for (int i = 0; i < data->fields().size(); ++i) {
            here.values.append(data->currentValueStart(i));
        }
        rows.push_back(std::move(here));
        rows.insert(rows.end(), std::make_move_iterator(after.begin()),
                    std::make_move_iterator(after.end()));
    }
    const bool shownRows = !rows.empty();
    // An open editor belongs to the row it was opened on: new rows under it close it.
    m_model->setWindow(std::move(rows), current, inserting,
                       editor() ? forms::DBGridModel::Editors::Close : forms::DBGridModel::Editors::Keep);

    if (current >= 0 && m_model->columnCount() > 0) {
        m_column = std::clamp(m_column, 0, m_model->columnCount() - 1);
        const QModelIndex index = m_model->index(current, m_column);
        if (m_view->currentIndex() != index) {
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
    }
    m_scrollBar->setEnabled(shownRows || inserting || !data->isEmpty());
    if (!m_scrollBar->isSliderDown()) {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(int(std::lround(data->approximatePosition() * ScrollSteps)));
    }
    // Text typed for a row that is no longer edited (cancelled from the navigator) is not the
    // row's any more.
    if (data->state() == DataSetState::Browse && editor() && editor()->isModified()) {
        discardEditor();
    }
    m_view->verticalHeader()->viewport()->update();
    updateInputMethod();
    openEditorIfAlwaysShown();
}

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
    act([this, data, key] {
        commitEditor();
        if (data->state() == DataSetState::Insert && !data->modified()) {
            data->cancel();
        }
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
    act([this, data, delta] {
        commitEditor();
        if (data->state() == DataSetState::Insert && !data->modified()) {
            // Leaving an untouched new row drops it; count the move from where it was shown.
            const bool appended = !data->insertionKey();
            data->cancel();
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
        act([this, data] {
            commitEditor();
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
        act([this, data, first = event->key() == Qt::Key_Home] {
            commitEditor();
            if (data->state() == DataSetState::Insert && !data->modified()) {
                data->cancel();
            }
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
        act([this, data] {
            commitEditor();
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
            if (forms::dialogs().confirm(forms::programTitle(),
                                         QCoreApplication::translate("TDBNavigator", "Delete record?"))) {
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
        act([this, data] { commitEditor(); data->first(); });
        break;
    case QAbstractSlider::SliderToMaximum:
        act([this, data] { commitEditor(); data->last(); });
        break;
    case QAbstractSlider::SliderMove: {
        // The thumb follows the mouse; the rows follow the thumb.
        const double fraction = double(m_scrollBar->sliderPosition()) / ScrollSteps;
        act([this, data, fraction] { commitEditor(); data->seekApproximate(fraction); });
        return;
    }
    default:
        return;
    }
    if (data->active()) {
        m_scrollBar->setSliderPosition(int(std::lround(data->approximatePosition() * ScrollSteps)));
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
        forms::guarded([data] {
            if (data->state() == DataSetState::Insert && !data->modified()) {
                data->cancel();
            }
        });
    }
    --m_busy;
    sync();
}

void TDBGrid::layoutChildren()
{
    capacityChanged();
    const QRect inside = contentsRect();
    const int barWidth = m_scrollBar->sizeHint().width();
    m_view->setGeometry(inside.x(), inside.y(), std::max(0, inside.width() - barWidth),
                        inside.height());
    m_scrollBar->setGeometry(inside.right() + 1 - barWidth, inside.y(), barWidth, inside.height());
    const int rowHeight = fontMetrics().height() + 4;
    QHeaderView *indicator = m_view->verticalHeader();
    indicator->setMinimumSectionSize(rowHeight);
    indicator->setDefaultSectionSize(rowHeight);
    indicator->setFixedWidth(std::max(12, fontMetrics().height()));
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
    sync();
}

void TDBGrid::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        capacityChanged();
    }
    if (event->type() == QEvent::FontChange) {
        // The window's font arrives after the grid was made: rows and default widths follow it.
        layoutChildren();
        rebuildColumns();
    }
}

void TDBGrid::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    layoutChildren();
    sync();
}
