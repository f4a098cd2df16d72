/*
 * Wraps one libpq result and turns its cells, which are read as the server's text form, into Qt
 * values. The counts, the command tag and the affected rows allow for an empty wrapper, whereas
 * the cell readers expect a row and column within those counts. value() picks the conversion by
 * the column's type OID and falls back to text().
 */
#include "PgResult.h"

#include <libpq-fe.h>

namespace db {

namespace {

// Type OIDs of the built-in types: fixed in the server's catalog since they were added, and not
// in the client library's headers.
constexpr Oid boolOid = 16;
constexpr Oid byteaOid = 17;
constexpr Oid int8Oid = 20;
constexpr Oid int2Oid = 21;
constexpr Oid int4Oid = 23;
constexpr Oid float4Oid = 700;
constexpr Oid float8Oid = 701;

} // namespace

void PgResult::Free::operator()(pg_result *result) const
{
    PQclear(result);
}

PgResult::PgResult(pg_result *result) : m_result(result)
{
}

int PgResult::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

QString PgResult::text(int row, int column) const
{
    // A NULL reads as an empty string here, just like an empty text; only isNull() tells them
    // apart.
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QVariant PgResult::value(int row, int column) const
{
    // Tested first, since libpq hands out an empty string for NULL, which would otherwise convert
    // to 0 or false.
    if (isNull(row, column)) {
        return QVariant();
    }
    const char *raw = PQgetvalue(m_result.get(), row, column);
    switch (PQftype(m_result.get(), column)) {
    case boolOid:
        return QVariant(raw[0] == 't');
    case int2Oid:
    case int4Oid:
    case int8Oid:
        return QVariant(QByteArray(raw).toLongLong());
    case float4Oid:
    case float8Oid:
        return QVariant(QByteArray(raw).toDouble());
    case byteaOid: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &length);
        // Copied by length, as the bytes may include zeros, and before libpq's buffer is freed.
        QByteArray copy(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(copy);
    }
    default:
        // numeric also lands here, so its digits are not rounded to a double.
        return QVariant(text(row, column));
    }
}

QString PgResult::commandTag() const
{
    return m_result ? QString::fromUtf8(PQcmdStatus(m_result.get())) : QString();
}

qint64 PgResult::affectedRows() const
{
    // libpq gives the count as text: "3" after UPDATE 3, and an empty string, read as 0, after
    // BEGIN.
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}

} // namespace db
