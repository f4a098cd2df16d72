// The SQLite driver: a table in a database file, read and written through the steps in
// SqliteTable.cpp.

#include "SqliteTable_p.h"
#include "SqliteTextStarts_p.h"

#include "AliasEntry.h"
#include "SqliteDatabase.h"
#include "SqliteConnection.h"
#include "PgDriver_p.h"
#include "Session.h"
#include "SqliteError.h"
#include "SqliteProblem_p.h"
#include "SqliteStatement.h"
#include "SqliteTransaction.h"

#include <QCoreApplication>

#include <limits>
#include <type_traits>
#include <utility>

namespace db::sqlite {

namespace {

// A file is held to the same bound as a server's statements.
static_assert(Session::defaultTimeLimit.count() == pg::statementTimeoutMs);

class SqliteDriver : public TableDriver {
public:
    SqliteDriver(const AliasEntry &entry, const QString &owner)
        : m_alias(entry.name), m_file(entry.setting(SqliteDatabase::pathKey())),
          m_where(QCoreApplication::translate("TTable", "the database file %1 of alias '%2'").arg(m_file, entry.name)),
          m_owner(owner)
    {
        m_place.where = m_where;
        try {
            m_connection = probeDatabaseFile(m_file, owner, m_where);
        } catch (const SqliteError &error) {
            throw cannotOpen(owner, error);
        }
    }

    ~SqliteDriver() override
    {
        // Statements before the connection they were prepared on.
        m_dataVersion.reset();
        m_starts.reset();
        m_statements = Statements();
        m_connection.reset();
    }

    QString where() const override { return m_where; }
    QString place() const override { return QCoreApplication::translate("TTable", "file %1").arg(m_file); }

    void setTimeLimit(std::chrono::milliseconds limit) override
    {
        m_connection->setTimeLimit(limit);
        m_place.timeLimit = limit;
    }

    TableSchema readSchema(const QString &tableName, const QString &owner) override
    {
        m_place.table = tableName;
        try {
            const SqliteConnection::Work work(*m_connection);
            TableSchema schema = sqlite::readSchema(*m_connection, tableName, owner, m_where);
            m_columns = schema.columns;
            m_place.table = schema.table;
            return schema;
        } catch (const SqliteError &error) {
            throw cannotOpen(owner, error);
        }
    }

    void prepare(const TableLayout &layout, const QString &owner) override
    {
        try {
            const SqliteConnection::Work work(*m_connection);
            m_readOnly = m_connection->isReadOnly();
            applyConnectionSettings(*m_connection);
            m_statements = prepareStatements(*m_connection, layout);
            m_starts = TextStarts::make(*m_connection, layout, m_columns);
            m_dataVersion = std::make_unique<SqliteStatement>(*m_connection, QStringLiteral("PRAGMA data_version"));
            m_lastVersion = dataVersion();
        } catch (const SqliteError &error) {
            throw cannotOpen(owner, error);
        }
        m_kinds = layout.kinds;
        m_layout = layout;
    }

    bool changedElsewhere() override
    {
        // The file's version as this connection sees it moves only when another connection
        // (another program, or another table here) commits.
        try {
            const qint64 version = dataVersion();
            const bool changed = version != m_lastVersion;
            m_lastVersion = version;
            return changed;
        } catch (const SqliteError &) {
            return false;  // busy or gone: the next look will tell
        }
    }

    void beginRead() override
    {
        if (m_reading) {
            return;
        }
        // A deferred BEGIN: the snapshot is taken by the first read, and the file stays free
        // for writers of a WAL file meanwhile.
        reading([&] { m_connection->exec(QStringLiteral("BEGIN")); });
        m_reading = true;
    }

    void endRead() noexcept override
    {
        if (!std::exchange(m_reading, false)) {
            return;
        }
        try {
            if (m_connection->inTransaction()) {
                m_connection->exec(QStringLiteral("COMMIT"));
            }
        } catch (const SqliteError &) {
            // Nothing was written in it; closing the connection ends it at the latest.
        }
    }

    std::optional<RowData> first() override
    {
        return reading([&] { return readOne(*m_statements.first, m_kinds, {}, m_starts.get()); });
    }
    std::optional<RowData> last() override
    {
        return reading([&] { return readOne(*m_statements.last, m_kinds, {}, m_starts.get()); });
    }
    std::optional<RowData> after(qint64 key) override
    {
        return reading([&] { return readOne(*m_statements.after, m_kinds, {key}, m_starts.get()); });
    }
    std::optional<RowData> before(qint64 key) override
    {
        return reading([&] { return readOne(*m_statements.before, m_kinds, {key}, m_starts.get()); });
    }
    std::optional<RowData> read(qint64 key) override
    {
        return reading([&] { return readOne(*m_statements.read, m_kinds, {key}, m_starts.get()); });
    }
    std::optional<RowData> readWhole(qint64 key) override
    {
        return reading([&] { return readOne(*m_statements.read, m_kinds, {key}); });
    }
    std::optional<RowData> seek(qint64 key) override
    {
        return reading([&] { return readOne(*m_statements.seek, m_kinds, {key}, m_starts.get()); });
    }
    std::optional<KeyBounds> bounds() override
    {
        return reading([&] { return readBounds(*m_statements.bounds); });
    }

    std::vector<RowData> rows(std::optional<qint64> from, int count, bool forward) override
    {
        return reading([&] {
            if (forward) {
                return from ? readMany(*m_statements.rowsAfter, m_kinds, {*from, count}, m_starts.get())
                            : readMany(*m_statements.rowsFirst, m_kinds, {count}, m_starts.get());
            }
            return from ? readMany(*m_statements.rowsBefore, m_kinds, {*from, count}, m_starts.get())
                        : readMany(*m_statements.rowsLast, m_kinds, {count}, m_starts.get());
        });
    }

    qint64 insert(const QVariantList &written) override
    {
        // A value left empty is not written, so that the column gets the default the table
        // gives it (a column this program does not show among them).
        QStringList columns;
        QVariantList binds;
        for (int i = 0; i < m_layout.writable.size(); ++i) {
            if (written.value(i).isValid()) {
                columns.append(m_layout.columns.at(m_layout.writable.at(i)));
                binds.append(written.at(i));
            }
        }
        endRead();
        try {
            const SqliteConnection::Work work(*m_connection);
            SqliteTransaction transaction(*m_connection);
            checkKeyLeft();
            SqliteStatement &insert = m_statements.insert(*m_connection, columns);
            qint64 key = 0;
            {
                StatementReset reset(insert);
                insert.bindAll(binds);
                // The statement returns the new row's key; stepping on to its end finishes it. No
                // row back: a trigger skipped the insert, and nothing was stored.
                if (!insert.step()) {
                    throw WriteFailure(notTaken());
                }
                key = insert.columnInt64(0);
                while (insert.step()) {
                }
            }
            transaction.commit();
            return key;
        } catch (const SqliteError &error) {
            throw WriteFailure(writeProblem(error));
        }
    }

    bool update(qint64 key, const QVariantList &written, const QVariantList &compared) override
    {
        // Only what the user changed is written: a value the row holds in another form than
        // its field's kind, or one another program wrote in a column the user did not touch,
        // stays byte for byte as it is.
        QStringList columns;
        QVariantList binds;
        for (int i = 0; i < m_layout.writable.size(); ++i) {
            const int field = m_layout.writable.at(i);
            const qsizetype read = m_layout.compared.indexOf(field);
            if (read < 0 || written.value(i) != compared.value(read)) {
                columns.append(m_layout.columns.at(field));
                binds.append(written.value(i));
            }
        }
        if (columns.isEmpty()) {
            return holds(key, compared);
        }
        binds.append(key);
        binds.append(compared);
        try {
            return changeOne(m_statements.update(*m_connection, columns), binds);
        } catch (const SqliteError &error) {
            throw WriteFailure(writeProblem(error));
        }
    }

    bool remove(qint64 key, const QVariantList &compared) override
    {
        QVariantList binds{key};
        binds.append(compared);
        try {
            return changeOne(*m_statements.remove, binds);
        } catch (const SqliteError &error) {  // prepared at the first delete
            throw WriteFailure(writeProblem(error));
        }
    }

    bool holds(qint64 key, const QVariantList &compared) override
    {
        QVariantList binds{key};
        binds.append(compared);
        return reading([&] { return readOne(*m_statements.holds, {}, binds).has_value(); });
    }

    QString readOnlyReason() const override
    {
        if (m_readOnly) {
            return QCoreApplication::translate("TTable", "the database file %1 of alias '%2' cannot be written")
                .arg(m_file, m_alias);
        }
        return {};
    }

private:
    qint64 dataVersion()
    {
        StatementReset reset(*m_dataVersion);
        return m_dataVersion->step() ? m_dataVersion->columnInt64(0) : 0;
    }

    // Refuses a new row in a table whose program-numbered key has reached the largest number
    // there is; one past it would be a real, not a key.
    void checkKeyLeft()
    {
        if (!m_statements.largestKey) {
            return;
        }
        StatementReset reset(*m_statements.largestKey);
        if (m_statements.largestKey->step() && m_statements.largestKey->columnInt64(0) == std::numeric_limits<qint64>::max()) {
            throw WriteFailure(QCoreApplication::translate("TTable", "no ID is left for a new row: field '%1' already "
                                                                     "holds the largest number there is, %2")
                                   .arg(m_layout.assignedKey)
                                   .arg(std::numeric_limits<qint64>::max()));
        }
    }

    EDatabaseError cannotOpen(const QString &owner, const SqliteError &error) const
    {
        return EDatabaseError(QCoreApplication::translate("TTable", "%1 cannot be opened: %2").arg(owner, problem(error, m_place)));
    }

    // A read under the time limit; a failure reads as a sentence about the table, never the
    // statement.
    template <class Read>
    std::invoke_result_t<Read &> reading(Read &&read)
    {
        try {
            const SqliteConnection::Work work(*m_connection);
            return read();
        } catch (const SqliteError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1 cannot read its rows: %2")
                                     .arg(m_owner, problem(error, m_place)));
        }
    }

    // Runs an update or delete of one row; false, and nothing committed, when it found none.
    bool changeOne(SqliteStatement &statement, const QVariantList &binds)
    {
        endRead();
        try {
            const SqliteConnection::Work work(*m_connection);
            SqliteTransaction transaction(*m_connection);
            int changed = 0;
            {
                StatementReset reset(statement);
                statement.bindAll(binds);
                statement.step();
                changed = m_connection->changes();
            }
            if (changed == 0) {
                return false;
            }
            transaction.commit();
            return true;
        } catch (const SqliteError &error) {
            throw WriteFailure(writeProblem(error));
        }
    }

    // Why a write failed, for the user: SQLite's message, or for a database still locked by
    // another writer after the busy timeout, what to do about it.
    QString writeProblem(const SqliteError &error) const
    {
        // Still locked when the busy timeout ran out: someone else is writing, and will be done.
        if (error.isBusy()) {
            return QCoreApplication::translate("TTable", "another program is writing to the database %1; try again")
                .arg(m_file);
        }
        return problem(error, m_place);
    }

    QString m_alias;
    QString m_file;
    QString m_where;
    QString m_owner;
    ProblemPlace m_place;
    bool m_readOnly = false;
    QList<FieldKind> m_kinds;
    TableLayout m_layout;
    std::unique_ptr<SqliteConnection> m_connection;
    Statements m_statements;
    QList<Column> m_columns;             // as readSchema() found them
    std::unique_ptr<TextStarts> m_starts; // null: every read is whole
    std::unique_ptr<SqliteStatement> m_dataVersion;
    qint64 m_lastVersion = 0;
    bool m_reading = false;  // beginRead()'s transaction is open
};

} // namespace

std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner)
{
    return std::make_unique<SqliteDriver>(entry, owner);
}

} // namespace db::sqlite
