// The data grid: making it, its data source, the editor's text, and the window of rows it
// shows (sync). Columns and layout are in TDBGridLayout.cpp, keys, clicks, the scroll bar and
// focus in TDBGridInput.cpp.
#include "TDBGrid_p.h"

#include "DBGridDelegate.h"
#include "DBGridRows_p.h"
#include "DBGridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace {
using forms::ScrollSteps;

// The grid reads its rows from its data set.
class DataSetRows : public forms::RowSource {
public:
    explicit DataSetRows(const TDataSet &data) : m_data(data) {}
    std::vector<RowData> lastRows(int count) const override { return m_data.lastRows(count); }
    std::vector<RowData> rowsAfter(qint64 key, int count) const override { return m_data.rowsAfter(key, count); }
    std::vector<RowData> rowsBefore(qint64 key, int count) const override { return m_data.rowsBefore(key, count); }

private:
    // Borrowed: sync() makes this adapter as a local for one read, so the reference never outlives
    // the call.
    const TDataSet &m_data;
};
} // namespace

// The child objects are made in the order the members are declared; the delegate is given m_model,
// so the model has to come before it.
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
    // The view's own bar could cover only the screenful held by the model. m_scrollBar stands for
    // the position in the whole data set.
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
    // Focus given to the grid lands on the inner view, which is why focusMoved() compares the
    // newly focused widget with m_view.
    setFocusProxy(m_view);
    setFocusPolicy(Qt::StrongFocus);

    // The range is fixed and counts no rows: the data set's approximate position is scaled onto it
    // by forms::scrollValue().
    m_scrollBar->setRange(0, ScrollSteps);
    m_scrollBar->setPageStep(ScrollSteps / 10);
    m_scrollBar->setEnabled(false);
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &TDBGrid::scrollBarAction);
    // While the thumb is held, sync() leaves it where the mouse has it; the sync on release moves
    // it to the position of the current row.
    connect(m_scrollBar, &QAbstractSlider::sliderReleased, this, &TDBGrid::sync);

    // A change of the collection runs over all its columns again. The unique connection skips
    // those already connected, so adding a third column to two connects just the third and no
    // change rebuilds twice. It needs a member function as the slot, not a lambda.
    connect(m_columns, &TCollection::changed, this, [this] {
        for (int i = 0; i < m_columns->count(); ++i) {
            connect(m_columns->at(i), &TColumn::changed, this, &TDBGrid::rebuildColumns,
                    Qt::UniqueConnection);
        }
        rebuildColumns();
    });
    // The height of the titles takes room from the rows, so the number that fits is measured again
    // after a font change.
    connect(m_titleFont, &TFont::changed, this, [this] {
        m_view->horizontalHeader()->setFont(m_titleFont->toQFont());
        capacityChanged();
    });
    // The first typed change moves a browsing data set into editing. In Edit or Insert state the
    // row is already open, and nothing is done.
    connect(m_delegate, &forms::DBGridDelegate::textEdited, this, [this] {
        TDataSet *data = dataSet();
        if (data && data->state() == DataSetState::Browse) {
            act([data] { data->edit(); });
        }
    });
    // The input method setting is applied to the view and to the editor open at that moment, so
    // each new editor needs it anew.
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
    // The source is borrowed and may be gone before the grid; the QPointer is null then.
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
        connect(source, &TDataSource::stateChanged, this, &TDBGrid::follow);
        connect(source, &TDataSource::scrolled, this, &TDBGrid::follow);
        connect(source, &TDataSource::dataChanged, this, &TDBGrid::follow);
        connect(source, &TDataSource::fieldChanged, m_model, &forms::DBGridModel::currentRowChanged);
        // A refusal stops whoever asked for the text; a data set leaving the row anyway (the
        // grid's own moves have written the editor before) cannot be stopped, but it is shown.
        connect(source, &TDataSource::aboutToLeaveRow, this, [this](std::exception_ptr *refusal) {
            if (!refusal) {
                commitEditorOrShow();
                return;
            }
            try {
                commitEditor();
            } catch (...) {
                // The first refusal is kept: if another listener has already refused, its error is
                // the one reported and this one is dropped.
                if (!*refusal) {
                    *refusal = std::current_exception();
                }
            }
        });
        // The QPointer is already null when destroyed() is emitted, so dataSet() gives nullptr and
        // the grid empties itself.
        connect(source, &QObject::destroyed, this, [this] { dataSetSwitched(); });
    }
    dataSetSwitched();
}

// The record of the last read goes first: a new data set at the same address with the same
// revision would otherwise pass for the old one. The shown field list holds the former data set's
// pointers and is dropped before the columns are rebuilt.
void TDBGrid::dataSetSwitched()
{
    m_synced.reset();
    m_model->setDataSet(dataSet());
    m_shownFields.clear();
    rebuildColumns();
    follow();
}

void TDBGrid::setImeMode(TColumn::TImeMode mode)
{
    m_imeMode = mode;
    updateInputMethod();
}

// Turning this off leaves an editor that is already open as it is; it just stops new ones from
// opening by themselves.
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
        // The focus goes back to the refused text before the error travels on. focusMoved() calls
        // the delegate directly instead, so that a refusal there does not pull the focus back.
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
        // Clearing the mark first keeps the abandoned text from counting as a user's change while
        // the editor closes.
        open->setModified(false);
        m_view->closeEditor(open, QAbstractItemDelegate::RevertModelCache);
    }
}

int TDBGrid::selectedColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

void TDBGrid::loaded()
{
    // Must be cleared before the rebuild, because sync() returns at once while it is set.
    m_loading = false;
    m_shownFields.clear();
    rebuildColumns();
}

void TDBGrid::follow()
{
    try {
        // Only database errors are swallowed; others propagate. A failed sync leaves no record in
        // m_synced, so the next one reads again.
        sync();
    } catch (const EDatabaseError &) {
    }
}

void TDBGrid::sync()
{
    // Filling the model and setting the current cell can signal back into the grid. The flag stops
    // a nested sync here, and viewCurrentChanged() tests it so that the grid's own selection is
    // not taken for a move by the user.
    if (m_syncing || m_loading) {
        return;
    }
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // The record is taken out, not just read: an early return or an exception below leaves it
    // empty, and the next sync cannot reuse rows from a half-finished one.
    const std::optional<Synced> synced = std::exchange(m_synced, std::nullopt);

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

    // The row indicator shows the data set's state even when the rows cannot be read now.
    m_view->verticalHeader()->viewport()->update();
    const int capacity = visibleRowCapacity();
    // A jump to an end then reads this screenful with the row itself.
    data->setWindowRows(capacity);
    // What is on screen before this sync; the new window is worked out from it, so it is taken
    // before setWindow() replaces the rows.
    const forms::ShownRows shown{m_model->window(), m_model->currentRow(), m_model->currentIsNew()};
    const DataSetRows source(*data);
    forms::RowWindow window;
    const bool inserting = data->state() == DataSetState::Insert;
    // With 20 rows fitting, a resize that still fits 20 reuses the model's rows; one that fits 21
    // reads again. A row being inserted never counts as unchanged.
    const bool unchanged = !inserting && synced && synced->dataSet == data && synced->revision == data->revision()
        && synced->capacity == capacity;
    if (unchanged) {
        window.rows = m_model->window();
        window.current = m_model->currentRow();
    } else if (inserting) {
        // The insertion key has no value when the new row is appended at the end.
        window = forms::windowInserting(shown, data->insertionKey(), capacity, source);
    } else if (const std::optional<qint64> key = data->currentKey()) {
        // The current row is built from the data set's own values, in field order, and the source
        // is passed along for its neighbours. Without a current key the window stays as
        // constructed.
        RowData here{*key, {}};
        for (int i = 0; i < data->fields().size(); ++i) {
            here.values.append(data->currentValueStart(i));
        }
        window = forms::windowAround(shown, std::move(here), capacity, source);
    }
    std::vector<RowData> &rows = window.rows;
    const int current = window.current;
    // Noted now because the rows are moved into the model below and cannot be asked afterwards.
    const bool shownRows = !rows.empty();
    // An open editor belongs to the row it was opened on: new rows under it close it.
    m_model->setWindow(std::move(rows), current, inserting,
                       editor() ? forms::DBGridModel::Editors::Close : forms::DBGridModel::Editors::Keep);

    if (current >= 0 && m_model->columnCount() > 0) {
        // The user's column is kept across row changes but held within the columns there are:
        // column 5 becomes 2 when three remain.
        m_column = std::clamp(m_column, 0, m_model->columnCount() - 1);
        const QModelIndex index = m_model->index(current, m_column);
        if (m_view->currentIndex() != index) {
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
    }
    // An empty data set still gets a working bar while its first row is being inserted.
    m_scrollBar->setEnabled(shownRows || inserting || !data->isEmpty());
    const double position = unchanged ? synced->position : data->approximatePosition();
    // Setting the value during a drag would pull the thumb from under the mouse.
    if (!m_scrollBar->isSliderDown()) {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(forms::scrollValue(position));
    }
    // Text typed for a row that is no longer edited (cancelled from the navigator) is not the
    // row's any more.
    if (data->state() == DataSetState::Browse && editor() && editor()->isModified()) {
        discardEditor();
    }
    updateInputMethod();
    // The steps above may have closed the editor; where it always shows, this queues its reopening
    // on the current cell.
    openEditorIfAlwaysShown();
    // Nothing is recorded during an insert, so the first sync after it reads the rows afresh.
    if (!inserting) {
        m_synced = Synced{data, data->revision(), capacity, position};
    }
}
