// The SQLite driver: a table in a database file, read and written through the steps in
// SqliteTable.cpp.

#include "SqliteTable_p.h"
#include "SqliteTextStarts_p.h"

#include "AliasConfig.h"
#include "Connection.h"
#include "SqliteError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>

namespace db::sqlite {

namespace {

// Keeps one connection and the statements prepared on it. The calls build on each other: the
// constructor connects, readSchema() notes the columns, prepare() makes the statements from them,
// and the row methods dereference those statements without a check. Opening turns an SqliteError
// into EDatabaseError and writing turns it into WriteFailure, while the row reads let it through
// to the caller.
class SqliteDriver : public TableDriver {
public:
    SqliteDriver(const AliasEntry &entry, const QString &owner)
        : m_alias(entry.name), m_file(entry.path),
          m_where(
              QCoreApplication::translate("TTable", "the database file %1 of alias '%2'").arg(entry.path, entry.name))
    {
        try {
            // Assigned in the body, not in the initializer list, so that the catch below can use
            // m_where, which is already set by then.
            m_connection = probeDatabaseFile(entry, owner, m_where);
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

    TableSchema readSchema(const QString &tableName, const QString &owner) override
    {
        try {
            TableSchema schema = sqlite::readSchema(*m_connection, tableName, owner, m_where);
            // Kept for prepare(), which gets the layout but not the columns that
            // TextStarts::make() asks for; hence the schema has to be read first.
            m_columns = schema.columns;
            return schema;
        } catch (const SqliteError &error) {
            throw cannotOpen(owner, error);
        }
    }

    void prepare(const TableLayout &layout, const QString &owner) override
    {
        try {
            m_readOnly = m_connection->isReadOnly();
            applyConnectionSettings(*m_connection);
            m_statements = prepareStatements(*m_connection, layout);
            m_starts = TextStarts::make(*m_connection, layout, m_columns);
            m_dataVersion = std::make_unique<Statement>(*m_connection, QStringLiteral("PRAGMA data_version"));
            // The starting point for changedElsewhere(): without it the first look would compare
            // the file's version with 0 and report a change nobody made.
            m_lastVersion = dataVersion();
        } catch (const SqliteError &error) {
            throw cannotOpen(owner, error);
        }
        m_kinds = layout.kinds;
    }

    bool changedElsewhere() override
    {
        // The file's version as this connection sees it moves only when another connection
        // (another program, or another table here) commits.
        try {
            const qint64 version = dataVersion();
            const bool changed = version != m_lastVersion;
            // Storing the version makes each change count once: going from 5 to 7 gives true, and
            // the next look, still at 7, gives false. When dataVersion() throws, the old version
            // stays, so the change is still found later.
            m_lastVersion = version;
            return changed;
        } catch (const SqliteError &) {
            return false;  // busy or gone: the next look will tell
        }
    }

    std::optional<RowData> first() override { return readOne(*m_statements.first, m_kinds, {}, m_starts.get()); }
    std::optional<RowData> last() override { return readOne(*m_statements.last, m_kinds, {}, m_starts.get()); }
    std::optional<RowData> after(qint64 key) override
    {
        return readOne(*m_statements.after, m_kinds, {key}, m_starts.get());
    }
    std::optional<RowData> before(qint64 key) override
    {
        return readOne(*m_statements.before, m_kinds, {key}, m_starts.get());
    }
    std::optional<RowData> read(qint64 key) override { return readOne(*m_statements.read, m_kinds, {key}, m_starts.get()); }
    // Runs the same statement as read(), but without m_starts, so the values come back whole even
    // when the table has text starts.
    std::optional<RowData> readWhole(qint64 key) override { return readOne(*m_statements.read, m_kinds, {key}); }
    std::optional<RowData> seek(qint64 key) override { return readOne(*m_statements.seek, m_kinds, {key}, m_starts.get()); }
    std::optional<KeyBounds> bounds() override { return readBounds(*m_statements.bounds); }

    std::vector<RowData> rows(std::optional<qint64> from, int count, bool forward) override
    {
        if (forward) {
            // With a starting key the binds are the key and then the count; without one the count
            // stands alone.
            return from ? readMany(*m_statements.rowsAfter, m_kinds, {*from, count}, m_starts.get())
                        : readMany(*m_statements.rowsFirst, m_kinds, {count}, m_starts.get());
        }
        return from ? readMany(*m_statements.rowsBefore, m_kinds, {*from, count}, m_starts.get())
                    : readMany(*m_statements.rowsLast, m_kinds, {count}, m_starts.get());
    }

    qint64 insert(const QVariantList &written) override
    {
        try {
            Transaction transaction(*m_connection);
            qint64 key = 0;
            {
                // The inner block ends the statement before commit(), because SQLite refuses to
                // commit while a writing statement is still in progress.
                StatementReset reset(*m_statements.insert);
                m_statements.insert->bindAll(written);
                // The statement returns the new row's key; stepping on to its end finishes it.
                if (m_statements.insert->step()) {
                    key = m_statements.insert->columnInt64(0);
                    while (m_statements.insert->step()) {
                    }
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
        // The binds follow the order of the statement's parameters. With two written and three
        // compared values, the written ones take places 1 and 2, the key 3 and the compared ones 4
        // to 6.
        QVariantList binds = written;
        binds.append(key);
        binds.append(compared);
        return changeOne(*m_statements.update, binds);
    }

    bool remove(qint64 key, const QVariantList &compared) override
    {
        QVariantList binds{key};
        binds.append(compared);
        return changeOne(*m_statements.remove, binds);
    }

    QString readOnlyReason() const override
    {
        // Answers from what prepare() noted, without asking the connection again; an empty string
        // means there is no reason against writing.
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

    EDatabaseError cannotOpen(const QString &owner, const SqliteError &error) const
    {
        return EDatabaseError(
            QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
    }

    // Runs an update or delete of one row; false, and nothing committed, when it found none.
    bool changeOne(Statement &statement, const QVariantList &binds)
    {
        try {
            Transaction transaction(*m_connection);
            int changed = 0;
            {
                StatementReset reset(statement);
                statement.bindAll(binds);
                statement.step();
                // SQLite's count belongs to the latest finished write on the connection, so it is
                // read before anything else runs there.
                changed = m_connection->changes();
            }
            if (changed == 0) {
                // Finding no row is an answer, not a failure: callers get false here and
                // WriteFailure for errors, including those of commit().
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
        return error.message();
    }

    QString m_alias;
    QString m_file;
    QString m_where;
    bool m_readOnly = false;
    QList<FieldKind> m_kinds;
    // Declared ahead of the statement members, so that the reverse order of destruction also lets
    // the statements go first.
    std::unique_ptr<Connection> m_connection;
    Statements m_statements;
    QList<Column> m_columns;             // as readSchema() found them
    std::unique_ptr<TextStarts> m_starts; // null: every read is whole
    std::unique_ptr<Statement> m_dataVersion;
    // Comparable only with versions read on this same connection, as SQLite keeps the number per
    // connection.
    qint64 m_lastVersion = 0;
};

} // namespace

// The constructor connects, so a file that cannot be opened is refused here, before any table is
// looked up.
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner)
{
    return std::make_unique<SqliteDriver>(entry, owner);
}

} // namespace db::sqlite
