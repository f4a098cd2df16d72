#include "DBGridModel.h"

#include "CellText.h"
#include "ForeignValue.h"
#include "Guarded.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>

namespace forms {


DBGridModel::DBGridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void DBGridModel::setDataSet(TDataSet *dataSet)
{
    beginResetModel();
    m_dataSet = dataSet;
    m_rows.clear();
    m_currentRow = -1;
    m_currentIsNew = false;
    endResetModel();
}

void DBGridModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

bool DBGridModel::keepsCurrentRow(const std::vector<RowData> &rows, int currentRow, bool currentIsNew) const
{
    if (!m_dataSet || m_dataSet->state() == DataSetState::Browse || currentRow < 0 || m_currentRow < 0 ||
        currentIsNew != m_currentIsNew || currentRow >= int(rows.size()) || m_currentRow >= rowCount()) {
        return false;
    }
    return currentIsNew || rows[std::size_t(currentRow)].key == m_rows[std::size_t(m_currentRow)].key;
}

void DBGridModel::shiftAroundCurrent(std::vector<RowData> rows, int currentRow)
{
    // Rows above the edited one come and go at the top, rows below it at the bottom, so the
    // views move its editor with it instead of closing it.
    const int aboveNow = m_currentRow;
    if (currentRow < aboveNow) {
        beginRemoveRows({}, 0, aboveNow - currentRow - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + (aboveNow - currentRow));
        m_currentRow = currentRow;
        endRemoveRows();
    } else if (currentRow > aboveNow) {
        beginInsertRows({}, 0, currentRow - aboveNow - 1);
        m_rows.insert(m_rows.begin(), std::size_t(currentRow - aboveNow), RowData{});
        m_currentRow = currentRow;
        endInsertRows();
    }
    const int count = int(rows.size());
    if (count < rowCount()) {
        beginRemoveRows({}, count, rowCount() - 1);
        m_rows.resize(std::size_t(count));
        endRemoveRows();
    } else if (count > rowCount()) {
        beginInsertRows({}, rowCount(), count - 1);
        m_rows.resize(std::size_t(count));
        endInsertRows();
    }
    m_rows = std::move(rows);
    // The edited row's cells are the data set's buffer, unchanged: signalling them would have
    // the views load its editor again, losing the cursor.
    if (m_columns.isEmpty()) {
        return;
    }
    if (m_currentRow > 0) {
        emit dataChanged(index(0, 0), index(m_currentRow - 1, columnCount() - 1));
    }
    if (m_currentRow + 1 < rowCount()) {
        emit dataChanged(index(m_currentRow + 1, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void DBGridModel::setWindow(std::vector<RowData> rows, int currentRow, bool currentIsNew,
                            Editors editors)
{
    if (keepsCurrentRow(rows, currentRow, currentIsNew)) {
        shiftAroundCurrent(std::move(rows), currentRow);
        return;
    }
    const bool sameShape = rows.size() == m_rows.size() && currentIsNew == m_currentIsNew &&
                           (currentRow == m_currentRow || !currentIsNew);
    bool sameKeys = sameShape;
    for (std::size_t i = 0; sameKeys && i < rows.size(); ++i) {
        sameKeys = rows[i].key == m_rows[i].key;
    }
    // A reset makes every view drop its selection, current cell and editors and lay out again;
    // moving through a table keeps the row count, so changed cells are enough.
    const bool reset = !sameShape || (!sameKeys && editors == Editors::Close);
    if (reset) {
        beginResetModel();
    }
    m_rows = std::move(rows);
    m_currentRow = currentRow;
    m_currentIsNew = currentIsNew;
    if (reset) {
        endResetModel();
        return;
    }
    // No headerDataChanged for the row indicator: item views answer it with a full layout
    // (every title measured again). The grid repaints its indicator column itself.
    if (!m_rows.empty() && !m_columns.isEmpty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void DBGridModel::currentRowChanged()
{
    if (m_currentRow >= 0 && m_currentRow < rowCount() && !m_columns.isEmpty()) {
        emit dataChanged(index(m_currentRow, 0), index(m_currentRow, columnCount() - 1));
    }
}

std::optional<qint64> DBGridModel::keyAt(int row) const
{
    if (row < 0 || row >= rowCount() || (row == m_currentRow && m_currentIsNew)) {
        return std::nullopt;
    }
    return m_rows[std::size_t(row)].key;
}


int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DBGridModel::valueAt(int row, const TField *field, int role) const
{
    if (!field || !m_dataSet || field->index() < 0) {
        return {};
    }
    if (row == m_currentRow) {
        // A cell shows the start of a long text; the editor gets it whole.
        return role == Qt::EditRole ? m_dataSet->currentValue(field->index())
                                    : m_dataSet->currentValueStart(field->index());
    }
    const RowData &data = m_rows[std::size_t(row)];
    return role == Qt::EditRole ? m_dataSet->wholeValue(data, field->index()) : data.values.value(field->index());
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const TField *field = m_columns[index.column()].field;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(valueAt(index.row(), field, role));
    case Qt::EditRole: {
        // The editor gets a long text whole, read now; should that read fail, the error is
        // shown and the editor gets nothing rather than the start, which a post would write.
        QVariant whole;
        guarded([&] { whole = valueAt(index.row(), field, role); });
        return TField::displayText(whole);
    }
    case Qt::ToolTipRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // A value stored in another form than the field holds stands out, so that nobody takes
        // 'abc' in a number column for a number.
        const QVariant shown = valueAt(index.row(), field, Qt::DisplayRole);
        const ForeignValue *foreign = foreignValue(shown);
        if (!foreign || !field) {
            return {};
        }
        if (role == Qt::ToolTipRole) {
            return foreignNote(shown, field);
        }
        if (role == Qt::ForegroundRole) {
            return QBrush(foreignInk());
        }
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    case Qt::TextAlignmentRole:
        if (field && (field->kind() == FieldKind::Integer || field->kind() == FieldKind::AutoInc)) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return section < m_columns.size() ? QVariant(m_columns[section].title) : QVariant();
    }
    // The row indicator: the current row's mark says what the data set is doing with it.
    if (section != m_currentRow || !m_dataSet) {
        return QString();
    }
    switch (m_dataSet->state()) {
    case DataSetState::Edit:
        return QStringLiteral("I");
    case DataSetState::Insert:
        return QStringLiteral("*");
    default:
        return QString(QChar(0x25B6)); // a right-pointing triangle
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField *field = m_columns.value(index.column()).field;
    if (field && !field->readOnly() && m_dataSet && m_dataSet->canModify()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole) {
        return false;
    }
    bool written = false;
    return guarded([&] { written = writeText(index, value.toString()); }) && written;
}

bool DBGridModel::writeText(const QModelIndex &index, const QString &text)
{
    if (!index.isValid() || index.row() != m_currentRow || !m_dataSet) {
        return false;
    }
    TField *field = m_columns.value(index.column()).field;
    if (!field) {
        return false;
    }
    if (m_dataSet->state() == DataSetState::Browse) {
        m_dataSet->edit();
    }
    field->setText(text);
    return true;
}

} // namespace forms
