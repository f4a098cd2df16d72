#include "SqliteTextStarts_p.h"

#include "SqliteConnection.h"
#include "SqliteError.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>

namespace db::sqlite {

namespace {

// The connection's length limit lowered for as long as this object lives.
class LengthLimit {
public:
    LengthLimit(sqlite3 *handle, int bytes)
        : m_handle(handle), m_previous(sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, bytes))
    {
    }
    ~LengthLimit() { sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, m_previous); }
    LengthLimit(const LengthLimit &) = delete;
    LengthLimit &operator=(const LengthLimit &) = delete;

private:
    sqlite3 *m_handle;
    int m_previous;
};

// One column of one row after another through one blob handle, closed with this object. Its
// failures are raised as SqliteError and never reach the user: the read falls back to loading
// the row whole, so their wording is this file's own.
class BlobColumn {
public:
    BlobColumn(SqliteConnection &connection, const QString &table, const QString &column)
        : m_connection(connection), m_table(table.toUtf8()), m_column(column.toUtf8())
    {
    }
    ~BlobColumn()
    {
        if (m_blob) {
            sqlite3_blob_close(m_blob);
        }
    }
    BlobColumn(const BlobColumn &) = delete;
    BlobColumn &operator=(const BlobColumn &) = delete;

    void moveTo(qint64 rowid)
    {
        const int rc = m_blob ? sqlite3_blob_reopen(m_blob, rowid)
                              : sqlite3_blob_open(m_connection.handle(), "main", m_table.constData(),
                                                  m_column.constData(), rowid, 0, &m_blob);
        if (rc != SQLITE_OK) {
            m_connection.raise(rc, QStringLiteral("blob of column %1, row %2").arg(QString::fromUtf8(m_column)).arg(rowid));
        }
    }

    qint64 bytes() const { return sqlite3_blob_bytes(m_blob); }

    QByteArray read(int bytes) const
    {
        QByteArray data(bytes, Qt::Uninitialized);
        const int rc = sqlite3_blob_read(m_blob, data.data(), bytes, 0);
        if (rc != SQLITE_OK) {
            m_connection.raise(rc, QStringLiteral("blob of column %1").arg(QString::fromUtf8(m_column)));
        }
        return data;
    }

private:
    SqliteConnection &m_connection;
    QByteArray m_table;
    QByteArray m_column;
    sqlite3_blob *m_blob = nullptr;
};

} // namespace

QString utf8Start(const QByteArray &bytes)
{
    qsizetype end = bytes.size();
    // Back over the continuation bytes (10xxxxxx) of the last character to its first byte, which
    // says how many bytes the character takes.
    qsizetype next = end;
    while (next > 0 && end - next < 4 && (uchar(bytes.at(next - 1)) & 0xC0) == 0x80) {
        --next;
    }
    if (next > 0) {
        const uchar first = uchar(bytes.at(next - 1));
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (end - (next - 1) < length) {
            end = next - 1;
        }
    }
    return QString::fromUtf8(bytes.constData(), end);
}

TextStarts::TextStarts(SqliteConnection &connection, const TableLayout &layout, QList<bool> fromBlob)
    : m_connection(connection), m_layout(layout), m_select(readSelect(layout)), m_fromBlob(std::move(fromBlob))
{
}

TextStarts::~TextStarts() = default;

std::unique_ptr<TextStarts> TextStarts::make(SqliteConnection &connection, const TableLayout &layout,
                                             const QList<Column> &columns)
{
    // Blob I/O finds a row by its row ID; a table found by a key column of its own may have none.
    if (layout.key.startsWith(QLatin1Char('"'))) {
        return nullptr;
    }
    QList<bool> fromBlob;
    for (int i = 0; i < layout.columns.size(); ++i) {
        const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                         [&](const Column &c) { return c.name == layout.columns.at(i); });
        const bool generated = column != columns.cend() && column->generated;
        const FieldKind kind = layout.kinds.at(i);
        fromBlob.append(!generated && (kind == FieldKind::String || kind == FieldKind::Other));
    }
    return std::unique_ptr<TextStarts>(new TextStarts(connection, layout, std::move(fromBlob)));
}

std::vector<RowData> TextStarts::read(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds)
{
    if (m_utf8 == false) {
        return readMany(statement, kinds, binds);
    }
    // Almost every read: no row is longer than the limit, and the statement reads as ever.
    try {
        const LengthLimit limit(m_connection.handle(), StartBytes);
        return readMany(statement, kinds, binds);
    } catch (const SqliteError &error) {
        if (error.primaryCode() != SQLITE_TOOBIG) {
            throw;
        }
    }
    // Asked at the first long row, so that opening a table costs no more than it did.
    if (!m_utf8) {
        m_utf8 = m_connection.queryText(QStringLiteral("PRAGMA encoding")) == QStringLiteral("UTF-8");
    }
    if (!*m_utf8) {
        return readMany(statement, kinds, binds);
    }
    try {
        if (SqliteStatement *types = twin(statement)) {
            // Stored texts come through blob I/O, which the limit does not touch; what it stops
            // is a value the database computes (a generated column) growing past anything worth
            // showing, before it takes seconds and memory to make.
            const LengthLimit limit(m_connection.handle(), ComputedBytes);
            return readThroughBlobs(*types, kinds, binds);
        }
    } catch (const SqliteError &error) {
        if (error.primaryCode() == SQLITE_TOOBIG) {
            throw;
        }
        // Blob I/O refused this table or row: read it whole, as a table without starts does.
    }
    return readMany(statement, kinds, binds);
}

SqliteStatement *TextStarts::twin(const SqliteStatement &statement)
{
    const QString &sql = statement.sql();
    if (!sql.startsWith(m_select)) {
        return nullptr;
    }
    std::unique_ptr<SqliteStatement> &twin = m_twins[sql];
    if (!twin) {
        QStringList selected{m_layout.key};
        for (int i = 0; i < m_layout.columns.size(); ++i) {
            const QString column = quoted(m_layout.columns.at(i));
            if (m_fromBlob.at(i)) {
                // The value itself only when it is neither text nor blob: typeof() is the one
                // question about a text SQLite answers without loading it.
                selected.append(QStringLiteral("typeof(%1)").arg(column));
                selected.append(QStringLiteral("CASE WHEN typeof(%1) IN ('text', 'blob') THEN NULL ELSE %1 END").arg(column));
            } else {
                selected.append(column);
            }
        }
        twin = std::make_unique<SqliteStatement>(m_connection, QStringLiteral("SELECT %1 FROM %2 ")
                                                                 .arg(selected.join(QStringLiteral(", ")),
                                                                      quoted(m_layout.table))
                                                             + sql.mid(m_select.size()));
    }
    return twin.get();
}

std::vector<RowData> TextStarts::readThroughBlobs(SqliteStatement &twin, const QList<FieldKind> &kinds,
                                                  const QVariantList &binds)
{
    StatementReset reset(twin);
    twin.bindAll(binds);
    // Opened at a column's first text, closed before the read returns.
    std::vector<std::unique_ptr<BlobColumn>> blobs(std::size_t(kinds.size()));
    std::vector<RowData> rows;
    while (twin.step()) {
        RowData row;
        row.key = twin.columnInt64(0);
        row.values.reserve(kinds.size());
        int column = 1;
        for (int i = 0; i < kinds.size(); ++i) {
            if (!m_fromBlob.at(i)) {
                row.values.append(readValue(twin, column++, kinds.at(i)));
                continue;
            }
            const QString type = twin.columnText(column);
            const int value = column + 1;
            column += 2;
            if (type != QStringLiteral("text") && type != QStringLiteral("blob")) {
                row.values.append(readValue(twin, value, kinds.at(i)));
                continue;
            }
            std::unique_ptr<BlobColumn> &blob = blobs[std::size_t(i)];
            if (!blob) {
                blob = std::make_unique<BlobColumn>(m_connection, m_layout.table, m_layout.columns.at(i));
            }
            blob->moveTo(row.key);
            const qint64 bytes = blob->bytes();
            if (kinds.at(i) == FieldKind::Other && type == QStringLiteral("blob")) {
                row.values.append(blobSize(bytes));
            } else if (bytes <= StartBytes) {
                // Only string columns and those of no kind are read here, so no number to give.
                row.values.append(textValue(blob->read(int(bytes)), type == QStringLiteral("blob"), kinds.at(i), 0));
            } else {
                row.values.append(utf8Start(blob->read(StartBytes)));
                row.starts.append(TextStart{i, bytes});
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace db::sqlite
