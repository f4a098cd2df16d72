// The data set's edited row: edit, insert, post, cancel and delete, and the values views read
// and write. Part of TDataSet (TDataSet.cpp).
#include "TDataSet.h"

#include "EDatabaseError.h"
#include "TDataSet_p.h"

// A closed data set reports Inactive whatever the row buffer holds, so the buffer is asked only
// while m_active is set.
DataSetState TDataSet::state() const
{
    return m_active ? m_row->state() : DataSetState::Inactive;
}

bool TDataSet::modified() const
{
    return m_row->modified();
}

std::optional<qint64> TDataSet::insertionKey() const
{
    return m_row->insertBefore();
}

void TDataSet::edit()
{
    checkActive(tr("edit"));
    // Tested before checkModifiable(), so calling edit() again during an edit or insert is a
    // harmless no-op that keeps the typed values.
    if (m_row->editing()) {
        return;
    }
    checkModifiable();
    if (!m_row->stored()) {
        // Nothing to edit: typing into an empty table starts a new row.
        checkInsertable();
        startInsert(std::nullopt);
        return;
    }
    // What a post writes and shows in the editor: every value whole.
    m_row->startEdit(wholeCurrentValues());
    emit stateChanged();
}

void TDataSet::insert()
{
    checkActive(tr("insert a row"));
    checkInsertable();
    leaveEditing();
    // currentKey() is asked only after leaveEditing(), which may have posted or dropped a row. If
    // it posted a new row under key 7, the next new row is shown before 7.
    startInsert(currentKey());
}

void TDataSet::append()
{
    checkActive(tr("append a row"));
    checkInsertable();
    leaveEditing();
    startInsert(std::nullopt);
}

// Shared by insert(), append(), edit() on an empty table and postAsNewRow(). The callers have
// already done the checks and left any earlier edit. A nullopt `before` shows the new row after
// the last one.
void TDataSet::startInsert(std::optional<qint64> before)
{
    m_row->startInsert(before, m_fields.size());
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::post()
{
    forgetReadRows();
    checkActive(tr("post"));
    if (!m_row->editing()) {
        return;
    }
    // An edit without changes ends here, ahead of checkRequired(), so a stored row that lacks a
    // required value can still be left.
    if (!m_row->inserting() && !m_row->modified()) {
        m_row->drop();
        emit stateChanged();
        return;
    }
    checkRequired();
    // Nothing below changes this object until the write has succeeded, so a refused post
    // leaves the state and the typed values as they were.
    qint64 key = 0;
    if (!m_row->inserting()) {
        key = m_row->stored()->key;
        // The storage gets the values as read beside the typed ones, so it can tell whether the
        // row has changed in between.
        doUpdate(key, m_row->stored()->values, m_row->typed());
    } else {
        key = doInsert(m_row->typed());
    }
    std::optional<RowData> stored;
    try {
        stored = doRead(key);
    } catch (const EDatabaseError &) {
        // The row is written; showing the typed values is the best left to do.
    }
    // Reached when the read-back failed and also when it found no row under the key.
    if (!stored) {
        stored = RowData{key, m_row->typed()};
    }
    m_row->posted(std::move(*stored));
    // The cursor now stands on a stored row, so neither end flag can remain from an empty table or
    // an earlier move.
    m_bof = false;
    m_eof = false;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::takeViewEdits()
{
    std::exception_ptr refusal;
    emit aboutToLeaveRow(&refusal);
    // Views hand over a refusal through the pointer instead of throwing, because Qt does not
    // support exceptions passing through a signal emission. It is raised here, once the emission
    // is over.
    if (refusal) {
        std::rethrow_exception(refusal);
    }
}

void TDataSet::settleEdits()
{
    takeViewEdits();
    if (m_row->inserting() && !m_row->modified()) {
        cancel();
    }
}

void TDataSet::cancel()
{
    if (!m_row->editing()) {
        return;
    }
    // Must be read before drop(), which ends the insert. The views showed a dropped new row among
    // the others, so they need dataChanged(), while a cancelled edit changes no set of rows.
    const bool wasInsert = m_row->inserting();
    m_row->drop();
    emit stateChanged();
    if (wasInsert) {
        emit dataChanged();
    }
    emit scrolled();
}

void TDataSet::deleteRecord()
{
    forgetReadRows();
    checkActive(tr("delete a row"));
    checkModifiable();
    if (m_row->inserting()) {
        // The row being inserted is not stored yet: deleting it is dropping it.
        cancel();
        return;
    }
    if (!m_row->stored()) {
        throw EDatabaseError(tr("%1 has no row to delete").arg(displayName()));
    }
    const qint64 key = m_row->stored()->key;
    completeCurrent(); // the delete names every value as read, a long text whole
    // A refused delete throws here, before the current row or its edit is touched.
    doDelete(key, m_row->stored()->values);

    // The neighbour is found by key order, so the deleted key still serves as the starting point.
    // With keys 3, 5 and 8, deleting 5 moves to 8 and deleting 8 moves to 5. Deleting the only row
    // leaves no current row and sets both bof and eof.
    std::optional<RowData> following = doAfter(key);
    if (!following) {
        following = doBefore(key);
    }
    const bool wasEditing = m_row->editing();
    m_row->read(std::move(following));
    m_bof = !m_row->stored();
    m_eof = !m_row->stored();
    if (wasEditing) {
        emit stateChanged();
    }
    emit dataChanged();
    emit scrolled();
}

QVariant TDataSet::currentValue(int fieldIndex) const
{
    bool whole = true;
    const QVariant held = currentValueStart(fieldIndex, &whole);
    // Only a value held as its start costs the extra read; others are returned as held.
    return whole ? held : wholeCurrentValues().value(fieldIndex);
}

void TDataSet::setCurrentValue(int fieldIndex, const QVariant &value)
{
    if (!m_active || !m_row->editing()) {
        throw EDatabaseError(tr("%1 is not in edit or insert mode").arg(displayName()));
    }
    if (fieldIndex < 0 || fieldIndex >= m_fields.size()) {
        throw EDatabaseError(tr("%1 has no field number %2").arg(displayName()).arg(fieldIndex));
    }
    const TField *field = m_fields.at(fieldIndex);
    if (field->readOnly()) {
        throw EDatabaseError(tr("Field '%1' cannot be modified").arg(field->fieldName()));
    }
    // validated() runs first, so a value it refuses by throwing never reaches the buffer.
    if (m_row->setValue(fieldIndex, field->validated(value))) {
        emit fieldChanged(fieldIndex);
    }
}

// Only an invalid QVariant counts as missing; an empty string is valid and passes. Read-only
// fields are skipped because the user could not fill them.
void TDataSet::checkRequired() const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const TField *field = m_fields.at(i);
        if (field->required() && !field->readOnly() && !m_row->typed().value(i).isValid()) {
            throw EDatabaseError(tr("Field '%1' must have a value").arg(field->fieldName()));
        }
    }
}

// modified() is asked after the signal, since views may write editor text into the row during it.
// An error from post() passes to the caller, whose move then does not happen.
void TDataSet::leaveEditing()
{
    if (m_row->editing()) {
        emit aboutToLeaveRow(nullptr);
        // A row nobody typed into is dropped, not posted: a new row the user only looked at
        // must not stop the cursor with "must have a value".
        if (m_row->modified()) {
            post();
        } else {
            cancel();
        }
    }
}

QList<PendingValue> TDataSet::pendingValues() const
{
    QList<PendingValue> pending;
    if (!m_active || !m_row->editing()) {
        return pending;
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_row->typedInto(i)) {
            continue;
        }
        PendingValue value{i, QVariant(), m_row->typed().value(i)};
        if (!m_row->inserting() && m_row->stored()) {
            value.read = m_row->stored()->values.value(i);
            // Validity is compared as well, so that clearing a field is not mistaken for leaving
            // its value alone.
            if (value.read == value.typed && value.read.isValid() == value.typed.isValid()) {
                continue; // typed back to what it was
            }
        }
        pending.append(value);
    }
    return pending;
}

QString TDataSet::pendingValuesText() const
{
    QStringList parts;
    for (const PendingValue &value : pendingValues()) {
        const QString name = m_fields.at(value.field)->fieldName();
        if (!value.typed.isValid()) {
            parts.append(tr("%1 empty").arg(name));
        } else if (value.typed.typeId() == QMetaType::QString) {
            parts.append(tr("%1 “%2”").arg(name, value.typed.toString()));
        } else {
            parts.append(tr("%1 %2").arg(name, TField::displayText(value.typed)));
        }
    }
    return parts.join(tr(", ", "between the items of a list"));
}

// Suppose the row was read as (A, 1), the user typed B into the first field, and `now` is (C, 2).
// The edit becomes (B, 2), checked against (C, 2), so the next post overwrites C knowingly.
void TDataSet::rebaseEdit(const RowData &now)
{
    checkActive(tr("post"));
    if (!m_row->editing() || m_row->inserting()) {
        return;
    }
    RowData compared = withWholeTexts(now);
    QList<QVariant> values = compared.values;
    values.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_row->typedInto(i)) {
            values[i] = m_row->typed().value(i);
        }
    }
    m_row->rebase(std::move(compared), std::move(values));
    emit scrolled();
}

// With the same values as in rebaseEdit(), the edit also becomes (B, 2) but is checked against (A,
// 2). A table holding (C, 2) refuses it again, while one holding (A, 2) accepts it.
void TDataSet::rebaseUntyped(const RowData &now)
{
    checkActive(tr("post"));
    if (!m_row->editing() || m_row->inserting() || !m_row->stored()) {
        return;
    }
    // A reference into the buffer, so everything needed from it is copied before rebase() replaces
    // the stored row.
    const RowData &read = *m_row->stored();
    RowData compared = now;
    compared.values.resize(m_fields.size());
    QList<QVariant> values = compared.values;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_row->typedInto(i)) {
            compared.values[i] = read.values.value(i);
            values[i] = m_row->typed().value(i);
        }
    }
    for (const TextStart &start : read.starts) {
        if (m_row->typedInto(start.field)) {
            compared.starts.append(start);
        }
    }
    m_row->rebase(std::move(compared), std::move(values));
    // The views show the row being edited from its buffer, which changed under them.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_row->typedInto(i)) {
            emit fieldChanged(i);
        }
    }
    emit scrolled();
}

void TDataSet::deleteAsStored(const RowData &now)
{
    checkActive(tr("delete a row"));
    // The cursor may have moved since the refusal; the key comparison keeps another row from being
    // deleted.
    if (m_row->editing() || !m_row->stored() || m_row->stored()->key != now.key) {
        return;
    }
    // Makes `now` the row as read, which deleteRecord() then passes to doDelete() for comparison.
    m_row->read(now);
    deleteRecord();
}

void TDataSet::postAsNewRow()
{
    checkActive(tr("append a row"));
    if (!m_row->editing()) {
        return;
    }
    checkInsertable();
    // Copied because drop() discards the typed values. The insert check comes earlier, so a
    // refusal leaves the edit intact.
    const QList<QVariant> seen = m_row->typed();
    m_row->drop();
    startInsert(std::nullopt);
    for (int i = 0; i < m_fields.size() && i < seen.size(); ++i) {
        // Read-only and empty fields stay untouched in the new row, so they do not count as typed
        // into.
        if (!m_fields.at(i)->readOnly() && seen.at(i).isValid()) {
            m_row->setValue(i, seen.at(i));
            emit fieldChanged(i);
        }
    }
    post();
}
