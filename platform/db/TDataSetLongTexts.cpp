// The data set's side of long texts. A row read for browsing may hold a text far longer than
// anything shows of it only as its start (RowData::starts); the whole value is read here when
// something needs it: editing or deleting the row, or a field handing out its value.
#include "TDataSet.h"
#include "TDataSet_p.h"

namespace {

// Whether `stored`, the value as the table holds it now, is still the text that was read as
// `start` of a whole `bytes` bytes (UTF-8, as SQLite gives a text). A change past the start
// that keeps the size goes unseen here; the edit then starts from the value as stored now,
// so the other program's change is not lost either.
bool continues(const QVariant &start, qint64 bytes, const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QString) {
        return false;
    }
    const QString text = stored.toString();
    return text.startsWith(start.toString()) && text.toUtf8().size() == bytes;
}

} // namespace

QVariant TDataSet::currentValueStart(int fieldIndex, bool *whole) const
{
    if (whole) {
        *whole = true;
    }
    const std::optional<RowData> &current = m_row->stored();
    if (m_row->editing() || !current) {
        return m_row->value(fieldIndex);
    }
    if (whole) {
        for (const TextStart &start : std::as_const(current->starts)) {
            if (start.field == fieldIndex) {
                *whole = false;
            }
        }
    }
    return current->values.value(fieldIndex);
}

std::optional<RowData> TDataSet::currentRowAsRead() const
{
    if (m_row->inserting()) {
        return std::nullopt;
    }
    return m_row->stored();
}

// Reads the current row whole. A long text that still continues the start that was read takes
// that start's place for good. One that does not (another program changed the value since it
// was read, or deleted the row) keeps its start in the current row, so that a post or delete,
// which names every value as read, is refused as a change by another user; its value as stored
// now comes back in `changed`.
void TDataSet::completeCurrent(QHash<int, QVariant> *changed) const
{
    RowData *current = m_row->storedForCompletion();
    if (!current || current->starts.isEmpty()) {
        return;
    }
    const std::optional<RowData> stored = doReadWhole(current->key);
    QList<TextStart> kept;
    for (const TextStart &start : std::as_const(current->starts)) {
        const QVariant value = stored ? stored->values.value(start.field) : QVariant();
        if (stored && continues(current->values.at(start.field), start.bytes, value)) {
            current->values[start.field] = value;
            continue;
        }
        kept.append(start);
        if (changed && stored) {
            changed->insert(start.field, value);
        }
    }
    current->starts = kept;
}

QList<QVariant> TDataSet::wholeCurrentValues() const
{
    QHash<int, QVariant> changed;
    completeCurrent(&changed);
    const std::optional<RowData> &current = m_row->stored();
    if (!current) {
        return {};
    }
    QList<QVariant> values = current->values;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        values[it.key()] = it.value();
    }
    return values;
}

QVariant TDataSet::wholeValue(const RowData &row, int fieldIndex) const
{
    for (const TextStart &start : row.starts) {
        if (start.field == fieldIndex) {
            if (const std::optional<RowData> stored = doReadWhole(row.key)) {
                return stored->values.value(fieldIndex);
            }
        }
    }
    return row.values.value(fieldIndex);
}

// `asRead` is a row kept from an earlier read, maybe long before this data set's own read of it:
// the row as the table holds it now is what tells whether its starts still continue.
RowData TDataSet::withWholeTexts(const RowData &asRead) const
{
    if (asRead.starts.isEmpty()) {
        return asRead;
    }
    const std::optional<RowData> now = doReadWhole(asRead.key);
    RowData completed{asRead.key, asRead.values};
    for (const TextStart &start : asRead.starts) {
        const QVariant stored = now ? now->values.value(start.field) : QVariant();
        if (continues(asRead.values.value(start.field), start.bytes, stored)) {
            completed.values[start.field] = stored;
        } else {
            completed.starts.append(start);
        }
    }
    return completed;
}
