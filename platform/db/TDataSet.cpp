#include "TDataSet.h"

#include "EDatabaseError.h"

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid()) {
        return false;
    }
    return !a.isValid() || a == b;
}

} // namespace

TDataSet::TDataSet(QObject *owner) : QObject(owner)
{
}

TDataSet::~TDataSet()
{
    // No virtual calls here: the subclass is gone. Persistent fields belong to the window and
    // only forget this data set; fields made on open die with it.
    for (TField *field : std::as_const(m_persistent)) {
        field->m_dataSet = nullptr;
        field->m_index = -1;
    }
    m_persistent.clear();
    m_fields.clear();
    for (const auto &field : m_ownedFields) {
        field->m_dataSet = nullptr;
    }
    m_ownedFields.clear();
}

void TDataSet::setActive(bool active)
{
    if (m_loading) {
        m_activeOnLoad = active;
        return;
    }
    if (active) {
        open();
    } else {
        close();
    }
}

void TDataSet::loaded()
{
    m_loading = false;
    if (m_activeOnLoad) {
        m_activeOnLoad = false;
        open();
    }
}

void TDataSet::open()
{
    if (active()) {
        return;
    }
    try {
        doOpen();
        m_current = doFirst();
    } catch (...) {
        // doOpen may have built fields or half the storage before failing.
        try {
            doClose();
        } catch (...) {
        }
        clearFields();
        m_current.reset();
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_bof = true;
    m_eof = !m_current;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::close()
{
    m_readRows.reset(); // what a move kept is no longer what the table holds
    if (!active()) {
        return;
    }
    // Closing drops an unposted row, as a cursor does; views have had their chance through
    // post() before.
    m_state = DataSetState::Inactive;
    doClose();
    clearFields();
    m_current.reset();
    m_buffer = RowData();
    m_insertBefore.reset();
    m_modified = false;
    m_eof = true;
    m_bof = true;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

bool TDataSet::isEmpty() const
{
    if (!active()) {
        return true;
    }
    if (m_readRows && (!m_readRows->rows.empty() || (m_readRows->fromStart && m_readRows->toEnd))) {
        return m_readRows->rows.empty();
    }
    return !doFirst().has_value();
}

void TDataSet::first()
{
    checkActive(tr("move to the first row"));
    leaveEditing();
    moveToEnd(false);
}

void TDataSet::last()
{
    checkActive(tr("move to the last row"));
    leaveEditing();
    moveToEnd(true);
}

// Forgets the rows a move kept for its views once they have been told, also when a view's
// slot raises.
class TDataSet::ReadRowsScope {
public:
    ReadRowsScope(TDataSet &dataSet, ReadRows rows) : m_dataSet(dataSet)
    {
        m_dataSet.m_readRows = std::move(rows);
    }
    ~ReadRowsScope() { m_dataSet.m_readRows.reset(); }
    ReadRowsScope(const ReadRowsScope &) = delete;
    ReadRowsScope &operator=(const ReadRowsScope &) = delete;

private:
    TDataSet &m_dataSet;
};

void TDataSet::moveToEnd(bool last)
{
    // One statement for the row and the screenful the views show next to it.
    std::vector<RowData> rows = doRows(std::nullopt, m_windowRows, !last);
    const bool whole = int(rows.size()) < m_windowRows;
    if (rows.empty()) {
        m_current.reset();
    } else {
        m_current = last ? rows.back() : rows.front();
    }
    if (last) {
        m_eof = true;
        m_bof = !m_current;
    } else {
        m_bof = true;
        m_eof = !m_current;
    }
    const ReadRowsScope kept(*this, ReadRows{std::move(rows), !last || whole, last || whole});
    emit scrolled();
}

int TDataSet::readRowsIndex(qint64 key) const
{
    if (!m_readRows) {
        return -1;
    }
    const std::vector<RowData> &rows = m_readRows->rows;
    const auto found = std::lower_bound(rows.begin(), rows.end(), key,
                                        [](const RowData &row, qint64 k) { return row.key < k; });
    return found != rows.end() && found->key == key ? int(found - rows.begin()) : -1;
}

void TDataSet::next()
{
    checkActive(tr("move to the next row"));
    leaveEditing();
    if (m_current) {
        if (std::optional<RowData> row = doAfter(m_current->key)) {
            setCurrent(std::move(row));
            m_bof = false;
            m_eof = false;
        } else {
            m_eof = true;
        }
    } else {
        m_eof = true;
    }
    emit scrolled();
}

void TDataSet::prior()
{
    checkActive(tr("move to the prior row"));
    leaveEditing();
    if (m_current) {
        if (std::optional<RowData> row = doBefore(m_current->key)) {
            setCurrent(std::move(row));
            m_bof = false;
            m_eof = false;
        } else {
            m_bof = true;
        }
    } else {
        m_bof = true;
    }
    emit scrolled();
}

int TDataSet::moveBy(int n)
{
    checkActive(tr("move"));
    if (n == 0) {
        return 0;
    }
    leaveEditing();
    const bool forward = n > 0;
    const int wanted = forward ? n : -n;
    int moved = 0;
    if (m_current) {
        std::vector<RowData> rows = doRows(m_current->key, wanted, forward);
        moved = int(rows.size());
        if (moved > 0) {
            setCurrent(forward ? std::move(rows.back()) : std::move(rows.front()));
            m_bof = false;
            m_eof = false;
        }
    }
    if (moved < wanted) {
        (forward ? m_eof : m_bof) = true;
    }
    emit scrolled();
    return forward ? moved : -moved;
}

bool TDataSet::locate(qint64 key)
{
    checkActive(tr("locate a row"));
    std::optional<RowData> row = doRead(key);
    if (!row) {
        return false;
    }
    if (m_current && m_current->key == key && m_state == DataSetState::Browse) {
        return true;
    }
    leaveEditing();
    setCurrent(std::move(row));
    m_bof = false;
    m_eof = false;
    emit scrolled();
    return true;
}

std::optional<qint64> TDataSet::currentKey() const
{
    if (m_state == DataSetState::Insert || !m_current) {
        return std::nullopt;
    }
    return m_current->key;
}

void TDataSet::edit()
{
    checkActive(tr("edit"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        return;
    }
    checkModifiable();
    if (!m_current) {
        // Nothing to edit: typing into an empty table starts a new row.
        startInsert(std::nullopt);
        return;
    }
    // What a post writes and shows in the editor: every value whole.
    m_buffer = RowData{m_current->key, wholeCurrentValues()};
    m_modified = false;
    m_state = DataSetState::Edit;
    emit stateChanged();
}

void TDataSet::insert()
{
    checkActive(tr("insert a row"));
    checkModifiable();
    leaveEditing();
    startInsert(currentKey());
}

void TDataSet::append()
{
    checkActive(tr("append a row"));
    checkModifiable();
    leaveEditing();
    startInsert(std::nullopt);
}

void TDataSet::startInsert(std::optional<qint64> before)
{
    m_insertBefore = before;
    m_buffer = RowData();
    m_buffer.values = QList<QVariant>(m_fields.size());
    m_modified = false;
    m_state = DataSetState::Insert;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::post()
{
    m_readRows.reset(); // what a move kept is no longer what the table holds
    checkActive(tr("post"));
    if (m_state == DataSetState::Browse) {
        return;
    }
    if (m_state == DataSetState::Edit && !m_modified) {
        m_state = DataSetState::Browse;
        m_buffer = RowData();
        emit stateChanged();
        return;
    }
    checkRequired();
    // Nothing below changes this object until the write has succeeded, so a refused post
    // leaves the state and the typed values as they were.
    qint64 key = 0;
    if (m_state == DataSetState::Edit) {
        key = m_current->key;
        doUpdate(key, m_current->values, m_buffer.values);
    } else {
        key = doInsert(m_buffer.values);
    }
    std::optional<RowData> stored;
    try {
        stored = doRead(key);
    } catch (const EDatabaseError &) {
        // The row is written; showing the typed values is the best left to do.
    }
    if (!stored) {
        stored = RowData{key, m_buffer.values};
    }
    m_current = std::move(stored);
    m_state = DataSetState::Browse;
    m_buffer = RowData();
    m_insertBefore.reset();
    m_modified = false;
    m_bof = false;
    m_eof = false;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) {
        return;
    }
    const bool wasInsert = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_buffer = RowData();
    m_insertBefore.reset();
    m_modified = false;
    emit stateChanged();
    if (wasInsert) {
        emit dataChanged();
    }
    emit scrolled();
}

void TDataSet::deleteRecord()
{
    m_readRows.reset(); // what a move kept is no longer what the table holds
    checkActive(tr("delete a row"));
    checkModifiable();
    if (m_state == DataSetState::Insert) {
        // The row being inserted is not stored yet: deleting it is dropping it.
        cancel();
        return;
    }
    if (!m_current) {
        throw EDatabaseError(tr("%1 has no row to delete").arg(displayName()));
    }
    const qint64 key = m_current->key;
    completeCurrent(); // the delete names every value as read, a long text whole
    doDelete(key, m_current->values);

    std::optional<RowData> following = doAfter(key);
    if (!following) {
        following = doBefore(key);
    }
    const bool wasEditing = m_state == DataSetState::Edit;
    m_state = DataSetState::Browse;
    m_buffer = RowData();
    m_modified = false;
    m_current = std::move(following);
    m_bof = !m_current;
    m_eof = !m_current;
    if (wasEditing) {
        emit stateChanged();
    }
    emit dataChanged();
    emit scrolled();
}

void TDataSet::refresh()
{
    m_readRows.reset(); // what a move kept is no longer what the table holds
    checkActive(tr("refresh"));
    leaveEditing();
    std::optional<RowData> row;
    if (m_current) {
        row = doRead(m_current->key);
        if (!row) {
            row = doAfter(m_current->key);
        }
        if (!row) {
            row = doBefore(m_current->key);
        }
    } else {
        row = doFirst();
    }
    m_current = std::move(row);
    if (!m_current) {
        m_bof = true;
        m_eof = true;
    }
    emit dataChanged();
    emit scrolled();
}

bool TDataSet::canModify() const
{
    return active() && doCanModify();
}

QString TDataSet::doReadOnlyReason() const
{
    return tr("%1 is read-only").arg(displayName());
}

TField *TDataSet::findField(const QString &name) const
{
    const QList<TField *> &list = active() ? m_fields : m_persistent;
    for (TField *field : list) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    return nullptr;
}

TField *TDataSet::fieldByName(const QString &name) const
{
    if (TField *field = findField(name)) {
        return field;
    }
    throw EDatabaseError(tr("%1: field '%2' not found").arg(displayName(), name));
}

std::vector<RowData> TDataSet::firstRows(int count) const
{
    if (!active() || count <= 0) {
        return {};
    }
    if (m_readRows && m_readRows->fromStart &&
        (int(m_readRows->rows.size()) >= count || m_readRows->toEnd)) {
        const std::vector<RowData> &rows = m_readRows->rows;
        return {rows.begin(), rows.begin() + std::min<std::ptrdiff_t>(count, std::ssize(rows))};
    }
    return doRows(std::nullopt, count, true);
}

std::vector<RowData> TDataSet::lastRows(int count) const
{
    if (!active() || count <= 0) {
        return {};
    }
    if (m_readRows && m_readRows->toEnd &&
        (int(m_readRows->rows.size()) >= count || m_readRows->fromStart)) {
        const std::vector<RowData> &rows = m_readRows->rows;
        return {rows.end() - std::min<std::ptrdiff_t>(count, std::ssize(rows)), rows.end()};
    }
    return doRows(std::nullopt, count, false);
}

std::vector<RowData> TDataSet::rowsAfter(qint64 key, int count) const
{
    if (!active() || count <= 0) {
        return {};
    }
    if (const int at = readRowsIndex(key); at >= 0) {
        const std::vector<RowData> &rows = m_readRows->rows;
        const std::ptrdiff_t available = std::ssize(rows) - at - 1;
        if (available >= count || m_readRows->toEnd) {
            const auto from = rows.begin() + at + 1;
            return {from, from + std::min<std::ptrdiff_t>(count, available)};
        }
    }
    return doRows(key, count, true);
}

std::vector<RowData> TDataSet::rowsBefore(qint64 key, int count) const
{
    if (!active() || count <= 0) {
        return {};
    }
    if (const int at = readRowsIndex(key); at >= 0) {
        const std::vector<RowData> &rows = m_readRows->rows;
        if (at >= count || m_readRows->fromStart) {
            const auto to = rows.begin() + at;
            return {to - std::min(count, at), to};
        }
    }
    return doRows(key, count, false);
}

double TDataSet::approximatePosition() const
{
    if (!active() || !m_current) {
        return 0.0;
    }
    // Right after a move to an end the ends are known without asking the table.
    if (const int at = readRowsIndex(m_current->key); at >= 0) {
        const std::vector<RowData> &rows = m_readRows->rows;
        if (m_readRows->fromStart && m_readRows->toEnd) {
            const qint64 min = rows.front().key;
            const qint64 max = rows.back().key;
            return max <= min ? 0.0 : std::clamp(double(m_current->key - min) / double(max - min), 0.0, 1.0);
        }
        if (m_readRows->toEnd && at == std::ssize(rows) - 1) {
            return 1.0; // rows before the kept ones exist, so the table has more than one key
        }
        if (m_readRows->fromStart && at == 0) {
            return 0.0;
        }
    }
    return doPosition(m_current->key);
}

void TDataSet::seekApproximate(double fraction)
{
    checkActive(tr("move"));
    leaveEditing();
    if (!(fraction >= 0.0)) {  // also catches NaN
        fraction = 0.0;
    }
    fraction = std::min(fraction, 1.0);
    if (std::optional<RowData> row = doSeek(fraction)) {
        setCurrent(std::move(row));
        m_bof = false;
        m_eof = false;
    }
    emit scrolled();
}

QVariant TDataSet::currentValue(int fieldIndex) const
{
    bool whole = true;
    const QVariant held = currentValueStart(fieldIndex, &whole);
    return whole ? held : wholeCurrentValues().value(fieldIndex);
}

void TDataSet::setCurrentValue(int fieldIndex, const QVariant &value)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) {
        throw EDatabaseError(tr("%1 is not in edit or insert mode").arg(displayName()));
    }
    if (fieldIndex < 0 || fieldIndex >= m_fields.size()) {
        throw EDatabaseError(tr("%1 has no field number %2").arg(displayName()).arg(fieldIndex));
    }
    const TField *field = m_fields.at(fieldIndex);
    if (field->readOnly()) {
        throw EDatabaseError(tr("Field '%1' cannot be modified").arg(field->fieldName()));
    }
    QVariant checked = field->validated(value);
    if (sameValue(m_buffer.values.at(fieldIndex), checked)) {
        return;
    }
    m_buffer.values[fieldIndex] = std::move(checked);
    m_modified = true;
    emit fieldChanged(fieldIndex);
}

QString TDataSet::displayName() const
{
    return objectName().isEmpty() ? tr("The data set") : objectName();
}

void TDataSet::setFieldList(QList<TField *> fields)
{
    m_fields = std::move(fields);
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields.at(i)->m_index = i;
    }
}

void TDataSet::setOwnedFields(std::vector<std::unique_ptr<TField>> fields)
{
    QList<TField *> list;
    for (const auto &field : fields) {
        field->m_dataSet = this;
        list.append(field.get());
    }
    m_ownedFields = std::move(fields);
    setFieldList(std::move(list));
}

void TDataSet::attachPersistent(TField *field)
{
    if (!m_persistent.contains(field)) {
        m_persistent.append(field);
    }
}

void TDataSet::detachPersistent(TField *field)
{
    m_persistent.removeAll(field);
    if (active() && m_fields.contains(field)) {
        // A field of the open list is going away (its window is being torn down): the rows no
        // longer match the list, so the data set closes rather than misread them.
        try {
            close();
        } catch (...) {
        }
    }
    m_fields.removeAll(field);
}

void TDataSet::setCurrent(std::optional<RowData> row)
{
    if (row) {
        m_current = std::move(row);
    }
}

void TDataSet::checkActive(const QString &operation) const
{
    if (!active()) {
        throw EDatabaseError(tr("Cannot %1: %2 is not open").arg(operation, displayName()));
    }
}

void TDataSet::checkModifiable() const
{
    if (!doCanModify()) {
        throw EDatabaseError(doReadOnlyReason());
    }
}

void TDataSet::checkRequired() const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const TField *field = m_fields.at(i);
        if (field->required() && !field->readOnly() && !m_buffer.values.value(i).isValid()) {
            throw EDatabaseError(tr("Field '%1' must have a value").arg(field->fieldName()));
        }
    }
}

void TDataSet::leaveEditing()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        emit aboutToLeaveRow();
        // A row nobody typed into is dropped, not posted: a new row the user only looked at
        // must not stop the cursor with "must have a value".
        if (m_modified) {
            post();
        } else {
            cancel();
        }
    }
}

void TDataSet::clearFields()
{
    for (TField *field : std::as_const(m_fields)) {
        field->m_index = -1;
    }
    m_fields.clear();
    std::vector<std::unique_ptr<TField>> owned = std::move(m_ownedFields);
    m_ownedFields.clear();
    for (const auto &field : owned) {
        field->m_dataSet = nullptr;
    }
}
