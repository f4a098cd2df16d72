#pragma once

#include "CellText.h"
#include "TColumn.h"
#include "TDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <optional>
#include <vector>

namespace forms {

// What a data grid column shows: a field of the data set (none when the column names a field
// the data set does not have), its title and width in design pixels.
struct GridColumn {
    QPointer<TField> field;
    QString title;
    int width = 64;
    TColumn::TImeMode imeMode = TColumn::imDontCare;
};

// The rows a data grid shows: a screenful around the data set's current row, never the table.
// The grid decides which rows (setWindow); the current row's values always come from the data
// set, so what is being edited shows as typed. A row being inserted has no key.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DBGridModel(QObject *parent = nullptr);

    void setDataSet(TDataSet *dataSet);
    TDataSet *dataSet() const { return m_dataSet; }
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn> &columns() const { return m_columns; }

    // What new rows in the window do to the views' open editors.
    enum class Editors { Keep, Close };
    // Shows `rows` with the data set's current row at `currentRow` (-1: none). A window with the
    // same keys as the shown one only refreshes the cells, so an open editor stays open. Other
    // rows in the same number of places are signalled as changed cells (no reset, so views
    // keep their state) unless `editors` is Close; a new row count resets the model. The row
    // indicator (vertical header) is not signalled: its view repaints it. While the data set
    // edits or inserts the row that stays current, other rows come and go around it, so an
    // editor open on it keeps its text and cursor.
    void setWindow(std::vector<RowData> rows, int currentRow, bool currentIsNew,
                   Editors editors = Editors::Keep);
    void clearWindow() { setWindow({}, -1, false); }
    // The current row's cells changed (the data set's buffer).
    void currentRowChanged();

    int currentRow() const { return m_currentRow; }
    bool currentIsNew() const { return m_currentIsNew; }
    // The key of a shown row; nullopt for the row being inserted or out of range.
    std::optional<qint64> keyAt(int row) const;
    const std::vector<RowData> &window() const { return m_rows; }

    // What a cell displays of its text: the start of a text longer than any cell can show,
    // marked as cut (forms::shownText). The editor gets the whole text.
    static constexpr qsizetype ShownCharacters = CellShownCharacters;
    static QString shownText(const QString &text) { return forms::shownText(text); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes user text into the current row through TField::setText, starting an edit when the
    // data set is browsing. Errors go to the application's handler; false then.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // As setData, but a value the field refuses raises (EDatabaseError naming the field) and
    // nothing is written; false when the cell is not one of the current row's fields.
    bool writeText(const QModelIndex &index, const QString &text);

private:
    QVariant valueAt(int row, const TField *field, int role) const;
    bool keepsCurrentRow(const std::vector<RowData> &rows, int currentRow, bool currentIsNew) const;
    void shiftAroundCurrent(std::vector<RowData> rows, int currentRow);

    QPointer<TDataSet> m_dataSet;
    QList<GridColumn> m_columns;
    std::vector<RowData> m_rows;
    int m_currentRow = -1;
    bool m_currentIsNew = false;
};

} // namespace forms
