#pragma once

// Internal to platform_db, not for programs: reading rows for browsing without loading texts far
// longer than anything shows of them.

#include "SqliteTable_p.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace db::sqlite {

// A table's reads for browsing, where a text of more than StartBytes is held as its first
// StartBytes (RowData::starts) and the rest stays in the file.
//
// SQLite gives no length of a text without loading it, and loading five million characters
// takes tens of milliseconds. So each read runs under a length limit on the connection, which
// makes SQLite refuse a longer row before loading any of it; only then is the read run again
// through a twin statement that asks for each text column's type, and each text is read through
// incremental blob I/O: whole up to StartBytes, else its start. Every blob handle is closed
// and every statement reset before a read returns, so no lock stays between reads.
//
// Blob I/O needs row IDs and gives the file's own bytes, so tables without row IDs get no
// TextStarts, and files in UTF-16 and tables blob I/O refuses (a virtual table) read every
// value whole.
class TextStarts {
public:
    static constexpr int StartBytes = 16 * 1024;
    // The longest value a read computes (a generated column's); a longer one fails the read
    // with SQLITE_TOOBIG.
    static constexpr int ComputedBytes = 16 * 1024 * 1024;

    // Null for a table without row IDs. `columns` tells which columns are generated (computed,
    // so not to be read as stored bytes).
    static std::unique_ptr<TextStarts> make(SqliteConnection &connection, const TableLayout &layout,
                                            const QList<Column> &columns);
    ~TextStarts();
    TextStarts(const TextStarts &) = delete;
    TextStarts &operator=(const TextStarts &) = delete;

    // Every row `statement` (one of the table's reads, beginning with readSelect()) gives.
    std::vector<RowData> read(SqliteStatement &statement, const QList<FieldKind> &kinds, const QVariantList &binds);

private:
    TextStarts(SqliteConnection &connection, const TableLayout &layout, QList<bool> fromBlob);
    // The same read with each text column asked for its type only, made on first need; null
    // for a statement that is not one of the table's reads.
    SqliteStatement *twin(const SqliteStatement &statement);
    std::vector<RowData> readThroughBlobs(SqliteStatement &twin, const QList<FieldKind> &kinds, const QVariantList &binds);

    SqliteConnection &m_connection;
    TableLayout m_layout;
    QString m_select;          // readSelect(m_layout)
    QList<bool> m_fromBlob;    // per field: a stored text or blob column, read through blob I/O
    std::map<QString, std::unique_ptr<SqliteStatement>> m_twins; // by the read's SQL
    std::optional<bool> m_utf8; // the file's encoding, once a long row needed it
};

// The text of the first bytes of a UTF-8 text, without a character cut at the end.
QString utf8Start(const QByteArray &bytes);

} // namespace db::sqlite
