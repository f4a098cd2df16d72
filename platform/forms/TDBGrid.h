#pragma once

#include <optional>

#include "DBGridModel.h"
#include "Graphics.h"
#include "TCollection.h"
#include "TColumn.h"
#include "TDataSource.h"

#include <QFrame>
#include <QTableView>
#include <QPointer>

class QFontMetrics;
class QKeyEvent;
class QLineEdit;
class QScrollBar;

namespace forms {
class DBGridDelegate;
class DBGridView;
}

// A data grid: the rows of a data set around its current row, one column per field (or per
// TColumn of Columns), edited in place.
//
// The grid never loads the table. It shows a screenful read with firstRows/lastRows/rowsAfter/
// rowsBefore around the current row; its vertical scroll bar is the data set's approximate
// position; keys, the wheel and clicks move the data set's cursor. So it is as fast on a
// million rows as on ten.
//
// Editing: typing into a cell starts edit() on the data set; only text the user changed is
// written (TField::setText), so moving through cells changes nothing; leaving the row posts it
// (the data set does that when it moves); text the field refuses stops every move out of its
// cell (keys, clicks, the navigator, closing the window) with the field's message, and stays in
// the editor, selected; Esc closes the editor, a second Esc cancels the row;
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next and previous control in tab order;
// Insert inserts a row, Down on the last row appends one, Ctrl+Delete deletes the row after a
// confirmation; an inserted row left untouched is dropped when the grid loses the focus. Errors
// of the data set go to the application's handler, then the grid shows what the data set holds.
//
// Default column widths (no Columns, or a column without Width): the field's display width in
// the grid's average character width plus 8 pixels, never narrower than the title: strings
// show their size up to 25 characters, integers 8 characters, booleans 5.
//
// Geometry in design pixels relative to the window's client area; the window owns the grid.
class TDBGrid : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int TabOrder MEMBER m_tabOrder)
    Q_PROPERTY(TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(TCollection *Columns READ columns)
    Q_PROPERTY(TFont *TitleFont READ titleFont)
    Q_PROPERTY(TColumn::TImeMode ImeMode READ imeMode WRITE setImeMode)

public:
    explicit TDBGrid(QWidget *owner = nullptr);
    ~TDBGrid() override;

    void setLeft(int left) { move(left, y()); }
    void setTop(int top) { move(x(), top); }
    void setWidth(int width) { resize(width, height()); }
    void setHeight(int height) { resize(width(), height); }
    int tabOrder() const { return m_tabOrder; }

    TDataSource *dataSource() const { return m_dataSource; }
    // Borrowed: a component of the same window.
    void setDataSource(TDataSource *source);
    TDataSet *dataSet() const;
    // Owned by the grid; items are TColumn.
    TOwnedCollection<TColumn> *columns() const { return m_columns; }
    // The column titles' font; owned by the grid.
    TFont *titleFont() const { return m_titleFont; }
    // The input method setting of the grid, used by columns that leave it to the grid.
    TColumn::TImeMode imeMode() const { return m_imeMode; }
    void setImeMode(TColumn::TImeMode mode);

    // Korean input composes in the editor, so with a Korean system locale the editor shows at
    // all times. On by default only then.
    bool alwaysShowEditor() const { return m_alwaysShowEditor; }
    void setAlwaysShowEditor(bool on);

    // Writes the open editor's text when the user changed it (before the row is posted). Text
    // the field refuses raises (EDatabaseError naming the field) and stays in the editor,
    // selected and focused, so whatever was about to leave the cell stops there.
    void commitEditor();
    // Closes the open editor without writing what it holds.
    void discardEditor();

    // For tests and the program: the inner view, its model and the open editor (nullptr).
    QTableView *view() const;
    forms::DBGridModel *model() const { return m_model; }
    QLineEdit *editor() const;
    QScrollBar *scrollBar() const { return m_scrollBar; }
    // How many rows fit: the most the grid ever reads for its window.
    int visibleRowCapacity() const;
    // The column the user is on, -1 when none.
    int selectedColumn() const;

    // Re-reads the window of rows from the data set (after any change).
    void sync();
    // sync() for the data set's signals and the grid's own showing, resizing and new columns: a
    // grid that cannot read its rows now keeps those it shows and raises nothing, because an
    // error thrown into a signal would keep the data set's other views (the navigator's buttons)
    // from following it, and a window being resized would say it once per step. Whoever moved or
    // changed the data set reports its own failure, and the grid's own actions sync() again and
    // report theirs.
    void follow();

    // The description reader calls beginLoading() right after making the grid and loaded()
    // once every property of the window is set: columns are built once, not per property.
    Q_INVOKABLE void beginLoading() { m_loading = true; }
    Q_INVOKABLE void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class forms::DBGridView;
    // Keys the grid handles itself; false leaves the key to the view.
    bool handleKey(QKeyEvent *event);
    // commitEditor() with a refusal shown through the application's handler; false then.
    bool commitEditorOrShow();
    void moveRows(int delta);
    // Gives the focus to the next (or previous) control of the window in tab order that is not
    // part of the grid.
    void leaveByKeyboard(bool forward);
    void viewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

    // Runs a data set action through the error guard, then shows what the data set holds.
    template <class F>
    void act(F &&action);

    void rebuildColumns();
    void refuseInsertsWithoutAColumnFor(const QList<forms::GridColumn> &shown);
    void dataSetSwitched();
    // `characterWidth`: the cells' average character width in pixels; `titles` measures titles.
    static int defaultWidth(const TField *field, const QString &title, int characterWidth,
                            const QFontMetrics &titles);
    // Forgets the kept row capacity (size, fonts or columns changed).
    void capacityChanged() { m_capacity = -1; }
    void scrollBarAction(int action);
    void updateInputMethod();
    void layoutChildren();
    void focusMoved(QWidget *old, QWidget *now);
    void openEditorIfAlwaysShown();
    bool within(const QWidget *widget) const;

    forms::DBGridView *m_view;
    QScrollBar *m_scrollBar;
    forms::DBGridModel *m_model;
    forms::DBGridDelegate *m_delegate;
    TOwnedCollection<TColumn> *m_columns;
    TFont *m_titleFont;
    QPointer<TDataSource> m_dataSource;
    QList<TField *> m_shownFields; // the field list the columns were built for
    TColumn::TImeMode m_imeMode = TColumn::imDontCare;
    int m_tabOrder = -1;
    int m_busy = 0;          // an action is running
    bool m_syncing = false;  // the window of rows is being re-read
    bool m_alwaysShowEditor = false;
    int m_column = 0;        // the column kept while rows change
    bool m_loading = false;  // being built from a description: columns wait for loaded()
    mutable int m_capacity = -1; // visibleRowCapacity() kept; -1 until measured
    // What the rows shown were read for: a sync for the same (a resize that keeps the number of
    // rows, the window shown, a column rebuilt) reads nothing again.
    struct Synced {
        const TDataSet *dataSet = nullptr;
        quint64 revision = 0;
        int capacity = 0;
        double position = 0.0;
    };
    std::optional<Synced> m_synced;
};
