#pragma once

// Internal to platform_db, not for programs: the data set's own record of its current row.

#include "TDataSet.h"

#include <optional>

// The current row of an open data set: the row as read (none on an empty table), and while it
// is edited or inserted, the values typed into it. Browse, Edit and Insert are its states; post
// and cancel are its transitions, and nothing else changes them. It reads and writes no table:
// the data set does that and tells it the outcome.
class EditedRow {
public:
    // Browse, Edit or Insert.
    DataSetState state() const { return m_state; }
    // Edit or Insert: there are typed values that are not (yet) the stored row's.
    bool editing() const { return m_state != DataSetState::Browse; }
    bool inserting() const { return m_state == DataSetState::Insert; }
    // A typed value differs from what was read (or an inserted row got one).
    bool modified() const { return m_modified; }
    // Whether the user gave this field a value since the edit started.
    bool typedInto(int field) const { return m_typedInto.value(field, false); }

    // The row as read; the cursor's place. Kept while editing, so an edit knows what it changes.
    const std::optional<RowData> &stored() const { return m_stored; }
    // The stored row's key; nullopt on an empty table and while inserting (the new row has none).
    std::optional<qint64> key() const
    {
        return inserting() || !m_stored ? std::nullopt : std::optional<qint64>(m_stored->key);
    }
    // While inserting: the key of the row the new row is shown before; nullopt when it is shown
    // after the last row.
    std::optional<qint64> insertBefore() const { return m_insertBefore; }
    // The typed values while editing, in field order.
    const QList<QVariant> &typed() const { return m_typed; }
    // What the row shows: the typed value while editing, else the stored one.
    QVariant value(int field) const
    {
        if (editing()) {
            return m_typed.value(field);
        }
        return m_stored ? m_stored->values.value(field) : QVariant();
    }

    // The stored row, for filling in a long text it holds only the start of; nothing else
    // changes it in place.
    RowData *storedForCompletion() { return m_stored ? &*m_stored : nullptr; }

    // A row was read (or none): it becomes the stored row and any edit is dropped.
    void read(std::optional<RowData> row)
    {
        drop();
        m_stored = std::move(row);
    }
    // Moves to a row that was found; no row (nothing there) keeps the current one.
    void moveTo(std::optional<RowData> row)
    {
        if (row) {
            m_stored = std::move(row);
        }
    }
    // Starts editing the stored row with its values read whole (a long text the stored row
    // holds only the start of is whole here).
    void startEdit(QList<QVariant> values)
    {
        m_typedInto = QList<bool>(values.size(), false);
        m_typed = std::move(values);
        m_modified = false;
        m_state = DataSetState::Edit;
    }
    // Another user's row replaces the one read; the typing stays as it is.
    void rebase(RowData row, QList<QVariant> values)
    {
        m_stored = std::move(row);
        m_typed = std::move(values);
        m_modified = true;
    }
    // Starts a new row of `fieldCount` nulls, shown before the row with key `before`.
    void startInsert(std::optional<qint64> before, qsizetype fieldCount)
    {
        m_insertBefore = before;
        m_typed = QList<QVariant>(fieldCount);
        m_typedInto = QList<bool>(fieldCount, false);
        m_modified = false;
        m_state = DataSetState::Insert;
    }
    // Writes a checked value; false (and no change) when it is the value already there.
    bool setValue(int field, QVariant value)
    {
        const QVariant &now = m_typed.at(field);
        if (now.isValid() == value.isValid() && (!now.isValid() || now == value)) {
            return false;
        }
        m_typed[field] = std::move(value);
        m_typedInto[field] = true;
        m_modified = true;
        return true;
    }
    // The edit was written and read back as `row`: back to Browse on it.
    void posted(RowData row)
    {
        drop();
        m_stored = std::move(row);
    }
    // Cancel: back to Browse on the stored row, the typed values gone.
    void drop()
    {
        m_state = DataSetState::Browse;
        m_typed.clear();
        m_typedInto.clear();
        m_insertBefore.reset();
        m_modified = false;
    }

private:
    DataSetState m_state = DataSetState::Browse;
    bool m_modified = false;
    std::optional<RowData> m_stored;
    QList<QVariant> m_typed;
    QList<bool> m_typedInto;
    std::optional<qint64> m_insertBefore;
};
