/*
 * Runs one piece of SQL through SQLite's prepare, bind, step and column calls, converting between
 * QVariant and SQLite's storage classes in both directions. Parameters are numbered from 1 and
 * result columns from 0. Values are bound before the first step, columns are read while a step has
 * a row ready, and a reset must come before the next binding. Failed calls go to the connection's
 * raise with SQLite's result code and the SQL text.
 */
#include "SqliteStatement.h"

#include <QCoreApplication>

#include "SqliteConnection.h"
#include "ForeignValue.h"

#include <sqlite3.h>

namespace db {

SqliteStatement::SqliteStatement(SqliteConnection &connection, const QString &sql) : m_connection(connection), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // The length passed is that of the UTF-8 bytes, not of the QString. A failed prepare leaves
    // the handle null, so nothing needs finalizing.
    const int rc = sqlite3_prepare_v3(connection.handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        connection.raise(rc, QCoreApplication::translate("Statement", "Cannot prepare \"%1\"").arg(sql));
    }
}

SqliteStatement::~SqliteStatement()
{
    // The result is ignored: it only repeats a failure that step() has already raised.
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // Only a variant without a value becomes NULL. An empty QString or QByteArray is bound as
    // zero-length text or a zero-length blob.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, because the local
            // buffer is gone by the time the statement is stepped.
            rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (const ForeignValue *foreign = foreignValue(value)) {
                if (!foreign->textBytes) {
                    // The stored value goes through the cases above, so a 1.5 read from an integer
                    // field is bound as a real again. The inner call raises its own failure.
                    bind(index, foreign->stored);
                    return;
                }
                const QByteArray bytes = foreign->stored.toByteArray();
                // Bytes that are not valid UTF-8 are still bound as text: SQLite never finds a
                // blob equal to a text, so a comparison with the stored value would fail.
                rc = sqlite3_bind_text64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) {
        m_connection.raise(
            rc, QCoreApplication::translate("Statement", "Cannot bind value %1 of \"%2\"").arg(index).arg(m_sql));
    }
}

void SqliteStatement::bindAll(const QVariantList &values)
{
    // SQLite keeps bindings across a reset, so without this a shorter list would leave earlier
    // values in the remaining parameters; now they are NULL.
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < values.size(); ++i) {
        bind(i + 1, values.at(i));
    }
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Reset now so the connection's error state and any open snapshot are released; keep the
    // step's result code for the message.
    sqlite3_reset(m_statement);
    m_connection.raise(rc, QCoreApplication::translate("Statement", "Cannot run \"%1\"").arg(m_sql));
}

void SqliteStatement::reset()
{
    // Clearing also releases SQLite's copies of bound texts and blobs, which a statement kept for
    // reuse would otherwise hold.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

SqliteStatement::Storage SqliteStatement::storage(int column) const
{
    // Ask for the type before reading the column as text: a conversion leaves the reported type
    // undefined.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Storage::Integer;
    case SQLITE_FLOAT:
        return Storage::Real;
    case SQLITE_TEXT:
        return Storage::Text;
    case SQLITE_BLOB:
        return Storage::Blob;
    default:
        return Storage::Null;
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    // SQLite converts other types: '12abc' gives 12, 1.9 gives 1 and NULL gives 0.
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The length is asked after the text, since fetching the text may convert the value and change
    // its size.
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

QByteArray SqliteStatement::columnBytes(int column) const
{
    // Fetched as text but not decoded, so malformed bytes survive that columnText() would replace.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text ? QByteArray(text, bytes) : QByteArray();
}

QVariant SqliteStatement::column(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_statement, column);
        const int bytes = sqlite3_column_bytes(m_statement, column);
        // A zero-length blob has a null pointer here, yet the variant stays valid and so distinct
        // from NULL.
        return QVariant(QByteArray(static_cast<const char *>(data), bytes));
    }
    default:
        return QVariant(columnText(column));
    }
}

} // namespace db
