// The data set's cursor: moving through rows, and the reads that views showing several rows
// make around the current one. Part of TDataSet (TDataSet.cpp).
#include "TDataSet.h"

#include "TDataSet_p.h"

bool TDataSet::isEmpty() const
{
    if (!active()) {
        return true;
    }
    if (m_readRows && (!m_readRows->rows.empty() || (m_readRows->fromStart && m_readRows->toEnd))) {
        return m_readRows->rows.empty();
    }
    // The cursor rests on a row it read: the table held one then, as the views show it (the
    // watch re-reads them all when another program empties it). Asking the database again
    // for every view would cost a server a round trip each.
    if (m_row->stored()) {
        return false;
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
        m_row->read(std::nullopt);
    } else {
        m_row->read(last ? rows.back() : rows.front());
    }
    if (last) {
        m_eof = true;
        m_bof = !m_row->stored();
    } else {
        m_bof = true;
        m_eof = !m_row->stored();
    }
    const ReadRowsScope kept(*this, ReadRows{std::move(rows), !last || whole, last || whole});
    emit scrolled();
}

void TDataSet::forgetReadRows()
{
    // Rows a move kept are what the table held then: a write, a re-read or closing makes them
    // stale, also when it fails half-way.
    m_readRows.reset();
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
    if (const std::optional<RowData> &current = m_row->stored()) {
        if (std::optional<RowData> row = doAfter(current->key)) {
            m_row->moveTo(std::move(row));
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
    if (const std::optional<RowData> &current = m_row->stored()) {
        if (std::optional<RowData> row = doBefore(current->key)) {
            m_row->moveTo(std::move(row));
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
    if (const std::optional<RowData> &current = m_row->stored()) {
        std::vector<RowData> rows = doRows(current->key, wanted, forward);
        moved = int(rows.size());
        if (moved > 0) {
            m_row->moveTo(forward ? std::move(rows.back()) : std::move(rows.front()));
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
    if (m_row->key() == key && !m_row->editing()) {
        return true;
    }
    leaveEditing();
    m_row->moveTo(std::move(row));
    m_bof = false;
    m_eof = false;
    emit scrolled();
    return true;
}

std::optional<qint64> TDataSet::currentKey() const
{
    return m_row->key();
}

void TDataSet::refresh()
{
    forgetReadRows();
    checkActive(tr("refresh"));
    leaveEditing();
    std::optional<RowData> row;
    if (const std::optional<RowData> &current = m_row->stored()) {
        const qint64 key = current->key;
        row = doRead(key);
        if (!row) {
            row = doAfter(key);
        }
        if (!row) {
            row = doBefore(key);
        }
    } else {
        row = doFirst();
    }
    m_row->read(std::move(row));
    if (!m_row->stored()) {
        m_bof = true;
        m_eof = true;
    }
    emit dataChanged();
    emit scrolled();
}

void TDataSet::refreshOthers()
{
    if (!m_row->editing()) {
        refresh();
        return;
    }
    forgetReadRows();
    checkActive(tr("refresh"));
    emit dataChanged();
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
    if (!active() || !m_row->stored()) {
        return 0.0;
    }
    // The cursor rests on the first row it read (opened, moved to the start, or stopped there):
    // the start of the scroll bar, without asking the table for its ends.
    if (m_bof) {
        return 0.0;
    }
    const qint64 key = m_row->stored()->key;
    // Right after a move to an end the ends are known without asking the table.
    if (const int at = readRowsIndex(key); at >= 0) {
        const std::vector<RowData> &rows = m_readRows->rows;
        if (m_readRows->fromStart && m_readRows->toEnd) {
            const qint64 min = rows.front().key;
            const qint64 max = rows.back().key;
            return max <= min ? 0.0 : std::clamp(double(key - min) / double(max - min), 0.0, 1.0);
        }
        if (m_readRows->toEnd && at == std::ssize(rows) - 1) {
            return 1.0; // rows before the kept ones exist, so the table has more than one key
        }
        if (m_readRows->fromStart && at == 0) {
            return 0.0;
        }
    }
    return doPosition(key);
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
        m_row->moveTo(std::move(row));
        m_bof = false;
        m_eof = false;
    }
    emit scrolled();
}
