// The PostgreSQL driver: a table in a database on a server, through the libpq kernel
// (PgConnection). Rows are found by the table's integer primary key and read a screenful at a
// time with LIMIT, never counted or loaded whole; every value is bound and every name quoted.
// A session the server dropped is made again at the next action.

#include "PgDriver_p.h"

#include "AliasConfig.h"
#include "PgConnection.h"
#include "PgError.h"
#include "PgTransaction.h"

#include <QCoreApplication>
#include <QSet>

#include <libpq-fe.h>

#include <limits>
#include <type_traits>
#include <utility>

namespace db::pg {

namespace {

// The field kind of a column of the server's type `typeName` (pg_type.typname), and the size
// of a character type from its modifier. Types with no kind here are shown, never written.
std::optional<FieldKind> kindOfType(const QString &typeName)
{
    // These are pg_type names, not the SQL spellings: integer is int4 and char(n) is bpchar. The
    // match is exact, so numeric, or a domain over int4, gets no kind.
    if (typeName == QStringLiteral("int2") || typeName == QStringLiteral("int4") || typeName == QStringLiteral("int8")) {
        return FieldKind::Integer;
    }
    if (typeName == QStringLiteral("varchar") || typeName == QStringLiteral("bpchar")
        || typeName == QStringLiteral("text")) {
        return FieldKind::String;
    }
    if (typeName == QStringLiteral("bool")) {
        return FieldKind::Boolean;
    }
    return std::nullopt;
}

// Expects the key in column 0 and field i in column i + 1, the order in which statementsFor builds
// its row queries, so kinds must come from the same layout.
RowData readRow(const PgResult &result, int row, const QList<FieldKind> &kinds)
{
    RowData data;
    data.key = result.text(row, 0).toLongLong();
    data.values.reserve(kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        const int column = i + 1;
        if (result.isNull(row, column)) {
            data.values.append(QVariant());
            continue;
        }
        switch (kinds.at(i)) {
        case FieldKind::Integer:
        case FieldKind::AutoInc: {
            const qint64 number = result.text(row, column).toLongLong();
            // The type follows the value, not the column: 2147483647 is held as an int, 2147483648
            // as a qlonglong, even when both come from one int8 column.
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
                data.values.append(int(number));
            } else {
                data.values.append(qlonglong(number));
            }
            break;
        }
        case FieldKind::Boolean:
            data.values.append(result.value(row, column).toBool());
            break;
        case FieldKind::String:
        case FieldKind::Other:
            data.values.append(result.text(row, column));
            break;
        }
    }
    return data;
}

// Calls come in a fixed order: the constructor connects, readSchema finds the table and records
// its OID and quoted name, prepare builds the statements from them, and only then can rows be read
// or written. Reads go through run(), which may repeat them on a new session; writes go through
// writing(), which does not repeat a statement once sent. The settings, table facts and statements
// stay in members so that reconnect() can set up a session by itself.
class PgDriver : public TableDriver {
public:
    PgDriver(const AliasEntry &entry, const QString &owner)
        : m_alias(entry.name), m_settings(entry.server),
          m_where(QCoreApplication::translate("TTable", "the database of alias '%1' on the PostgreSQL server (%2)").arg(entry.name, entry.server.describe()))
    {
        try {
            connect();
        } catch (const PgError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: %2").arg(owner, error.message()));
        }
    }

    QString where() const override { return m_where; }

    TableSchema readSchema(const QString &tableName, const QString &owner) override
    {
        try {
            return schemaOf(tableName, owner);
        } catch (const PgError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
        }
    }

    void prepare(const TableLayout &layout, const QString &owner) override
    {
        m_kinds = layout.kinds;
        // Quoting a name needs the open connection, and the table's name and integer columns come
        // from readSchema, so both must come first.
        m_statements = statementsFor(layout);
        try {
            prepareSession();
        } catch (const PgError &error) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: cannot open %2: %3").arg(owner, m_where, error.message()));
        }
    }

    // after and before exclude the given key, read wants it exactly, and seek takes it or the next
    // higher: with keys 1, 4 and 9, seek(5) gives 9 and after(9) gives nothing.
    std::optional<RowData> first() override { return one(QStringLiteral("first"), {}); }
    std::optional<RowData> last() override { return one(QStringLiteral("last"), {}); }
    std::optional<RowData> after(qint64 key) override { return one(QStringLiteral("after"), {key}); }
    std::optional<RowData> before(qint64 key) override { return one(QStringLiteral("before"), {key}); }
    std::optional<RowData> read(qint64 key) override { return one(QStringLiteral("read"), {key}); }
    std::optional<RowData> seek(qint64 key) override { return one(QStringLiteral("seek"), {key}); }

    // The key in from is itself left out. Backward reads come in descending order and are not
    // turned round here: with keys 1 to 10, from 8 and a count of 3 give 7, 6, 5.
    std::vector<RowData> rows(std::optional<qint64> from, int count, bool forward) override
    {
        const PgResult result = from ? run(forward ? QStringLiteral("rowsAfter") : QStringLiteral("rowsBefore"),
                                           {*from, count})
                                     : run(forward ? QStringLiteral("rowsFirst") : QStringLiteral("rowsLast"), {count});
        std::vector<RowData> rows;
        rows.reserve(size_t(result.rowCount()));
        for (int row = 0; row < result.rowCount(); ++row) {
            rows.push_back(readRow(result, row, m_kinds));
        }
        return rows;
    }

    std::optional<KeyBounds> bounds() override
    {
        const PgResult result = run(QStringLiteral("bounds"), {});
        // The query yields one row even for an empty table, with NULL in both columns, so it is
        // the NULL test that detects one.
        if (result.rowCount() == 0 || result.isNull(0, 0)) {
            return std::nullopt;
        }
        return KeyBounds{result.text(0, 0).toLongLong(), result.text(0, 1).toLongLong()};
    }

    // written holds one value per entry of layout.writable, in that order; an assigned key is
    // worked out in the SQL and is not among them.
    qint64 insert(const QVariantList &written) override
    {
        return writing([&](PgTransaction &transaction) {
            const PgResult result = m_connection->execPrepared(QStringLiteral("insert"), written);
            notifyOthers();
            transaction.commit();
            return result.text(0, 0).toLongLong();
        });
    }

    bool update(qint64 key, const QVariantList &written, const QVariantList &compared) override
    {
        // The binds follow the parameter numbers of the update statement: written values, key,
        // compared originals. With two written and one compared, the key is $3 and the original
        // $4.
        QVariantList binds = written;
        binds.append(key);
        binds.append(compared);
        return changeOne(QStringLiteral("update"), binds);
    }

    bool remove(qint64 key, const QVariantList &compared) override
    {
        QVariantList binds{key};
        binds.append(compared);
        return changeOne(QStringLiteral("remove"), binds);
    }

    QString readOnlyReason() const override { return m_readOnlyReason; }

    bool changedElsewhere() override
    {
        // The flag is read and cleared in one step, so a gap in the session is reported once, even
        // while the connection is down.
        bool changed = std::exchange(m_missedNotifications, false);
        if (!m_connection || PQstatus(m_connection->handle()) == CONNECTION_BAD) {
            return changed;
        }
        // Reads what the server has sent without waiting; notifications that came with the
        // answers to our own statements are queued already.
        if (PQconsumeInput(m_connection->handle()) == 0) {
            return changed;
        }
        // The server also delivers a session's own notifications to it, as it listens on the same
        // channel; the process id tells them from those of others.
        const int ownSession = PQbackendPID(m_connection->handle());
        // The queue is emptied even after a foreign notification is found, so that leftovers do
        // not report the same changes again at the next call.
        while (PGnotify *notification = PQnotifies(m_connection->handle())) {
            if (notification->be_pid != ownSession) {
                changed = true;
            }
            PQfreemem(notification);
        }
        return changed;
    }

private:
    struct Prepared {
        QString name;
        QString sql;
    };

    void connect()
    {
        // m_connection stays null until the new session is open and has its timeout, so a failure
        // on the way makes ensureConnected() try again.
        m_connection.reset();
        auto connection = std::make_unique<PgConnection>(m_alias, m_settings);
        // SET takes no bound values, whereas set_config does; false makes the limit last for the
        // session rather than the transaction.
        connection->exec(QStringLiteral("SELECT set_config('statement_timeout', $1, false)"),
                         {QString::number(statementTimeoutMs)});
        m_connection = std::move(connection);
    }

    // The session's statements, and whether it may write; again after every new connection.
    void prepareSession()
    {
        // Prepared statements belong to one session, so a new one knows none of them until this
        // loop has run.
        for (const Prepared &statement : std::as_const(m_statements)) {
            m_connection->prepare(statement.name, statement.sql);
        }
        // All three rights are needed: a user who may insert and update but not delete gets a
        // read-only table.
        const PgResult rights = m_connection->exec(
            QStringLiteral("SELECT has_table_privilege($1::oid, 'INSERT') AND has_table_privilege($1::oid, 'UPDATE') "
                           "AND has_table_privilege($1::oid, 'DELETE'), current_setting('transaction_read_only') = "
                           "'on', current_user"),
            {m_tableOid});
        // Every program with the table open listens on the table's channel; a post notifies it in
        // its own transaction, so the others hear of it once it is committed, and only then.
        m_channel = QStringLiteral("reportpad_table_%1").arg(m_tableOid);
        // LISTEN takes an identifier and no bound value, hence the quoting. As the name is built
        // from the OID, tables of the same name in two schemas have separate channels.
        m_connection->exec(QStringLiteral("LISTEN ") + m_connection->quoteIdentifier(m_channel));
        m_readOnlyReason.clear();
        if (rights.value(0, 1).toBool()) {
            m_readOnlyReason = QCoreApplication::translate("TTable", "the PostgreSQL server of alias '%1' takes no changes (it is a read-only server)")
                                   .arg(m_alias);
        } else if (!rights.value(0, 0).toBool()) {
            m_readOnlyReason = QCoreApplication::translate("TTable", "user '%1' may not change table '%2' in the database of alias '%3'")
                                   .arg(rights.text(0, 2), m_tableName, m_alias);
        }
    }

    // A session that the server ended (restarted, or cut while idle) is made anew.
    void reconnect()
    {
        connect();
        prepareSession();
        // What others posted while there was no session went unheard.
        m_missedNotifications = true;
    }

    // Tells the other programs on the table, in the write's transaction.
    void notifyOthers()
    {
        m_connection->exec(QStringLiteral("SELECT pg_notify($1, '')"), {m_channel});
    }

    void ensureConnected()
    {
        // CONNECTION_BAD shows only a loss libpq has already noticed. A session cut while idle can
        // still look open, which is why run() and writing() also handle ConnectionLost.
        if (!m_connection || PQstatus(m_connection->handle()) == CONNECTION_BAD) {
            reconnect();
        }
    }

    // A read; one that finds the session gone tries once more on a new one, as reading twice
    // changes nothing.
    PgResult run(const QString &name, const QVariantList &values)
    {
        ensureConnected();
        try {
            return m_connection->execPrepared(name, values);
        } catch (const PgError &error) {
            // Only a lost session is worth a second try; a timeout or a refused statement goes to
            // the caller as it is.
            if (error.kind() != PgError::Kind::ConnectionLost) {
                throw;
            }
        }
        reconnect();
        return m_connection->execPrepared(name, values);
    }

    std::optional<RowData> one(const QString &name, const QVariantList &values)
    {
        const PgResult result = run(name, values);
        if (result.rowCount() == 0) {
            return std::nullopt;
        }
        return readRow(result, 0, m_kinds);
    }

    // Runs a write in a transaction of its own. The server may have ended an idle session; then
    // BEGIN fails, nothing of the write was sent, and it goes to a new session. Once a
    // statement of the write has gone out, a lost session ends the write with a failure.
    template <class Write>
    std::invoke_result_t<Write &, PgTransaction &> writing(Write &&write)
    {
        // A PgError from connecting, from the write or from its commit leaves here as a
        // WriteFailure with the wording of writeProblem().
        try {
            ensureConnected();
            // The optional lets the transaction start inside the inner try yet live until the
            // write is done. A failed emplace leaves it empty, ready for a second one on the new
            // connection.
            std::optional<PgTransaction> transaction;
            try {
                transaction.emplace(*m_connection);
            } catch (const PgError &error) {
                if (error.kind() != PgError::Kind::ConnectionLost) {
                    throw;
                }
                reconnect();
                transaction.emplace(*m_connection);
            }
            // There is no repeat from here: the server may have committed before the link broke,
            // and a second insert would then add the row twice.
            return write(*transaction);
        } catch (const PgError &error) {
            throw WriteFailure(writeProblem(error));
        }
    }

    bool changeOne(const QString &name, const QVariantList &binds)
    {
        return writing([&](PgTransaction &transaction) {
            const PgResult result = m_connection->execPrepared(name, binds);
            // No row matches when the key is gone or a compared value differs from the original.
            // The caller gets false, without a commit or a notification, and does not learn which
            // it was.
            if (result.affectedRows() == 0) {
                return false;
            }
            notifyOthers();
            transaction.commit();
            return true;
        });
    }

    QString writeProblem(const PgError &error) const
    {
        // Timeouts and lost sessions get a sentence telling the user what to do next; the
        // remaining kinds fall through to the error's own message.
        switch (error.kind()) {
        case PgError::Kind::LockTimeout:
            return QCoreApplication::translate("TTable", "another workstation is changing the same rows of the database of alias '%1'; try again when "
                      "it has finished")
                .arg(m_alias);
        case PgError::Kind::Cancelled:
            return QCoreApplication::translate("TTable", "the PostgreSQL server of alias '%1' did not finish in time; try again").arg(m_alias);
        case PgError::Kind::ConnectionLost:
        case PgError::Kind::Unreachable:
            return QCoreApplication::translate("TTable", "%1; your values are kept, post again when the server is back").arg(error.message());
        case PgError::Kind::Refused:
        case PgError::Kind::BadSettings:
        case PgError::Kind::Statement:
            break;
        }
        return error.message();
    }

    TableSchema schemaOf(const QString &tableName, const QString &owner)
    {
        // The name as given first, then any other that differs only in case; the first schema
        // of the search path that has one wins.
        const PgResult found = m_connection->exec(
            QStringLiteral("SELECT c.oid, c.relname, c.relkind, n.nspname FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE lower(c.relname) = lower($1) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                           "AND n.nspname = ANY (current_schemas(false)) "
                           "ORDER BY c.relname = $1 DESC, array_position(current_schemas(false), n.nspname) LIMIT 1"),
            {tableName});
        // An exact match in case sorts ahead of the schema order: asked for Orders, a table Orders
        // in the second schema beats orders in the first.
        if (found.rowCount() == 0) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: table '%2' does not exist in %3").arg(owner, tableName, m_where));
        }
        TableSchema schema;
        schema.table = found.text(0, 1);
        const QString kind = found.text(0, 2);
        // Views are let through the query so that they can be refused for what they are, instead
        // of being reported as a missing table.
        if (kind == QStringLiteral("v") || kind == QStringLiteral("m")) {
            throw EDatabaseError(
                QCoreApplication::translate("TTable", "%1: '%2' in %3 is a view; this program edits a table").arg(owner, schema.table, m_where));
        }
        m_tableOid = found.text(0, 0);
        m_tableName = schema.table;
        // The schema is part of the name, so later statements reach this very table whatever the
        // search path of a new session.
        m_qualifiedTable =
            m_connection->quoteIdentifier(found.text(0, 3)) + QLatin1Char('.') + m_connection->quoteIdentifier(schema.table);

        // The result holds name, full type, bare type name, not null, generated, numbered by
        // identity or sequence, size and primary key membership. The modifier of a sized character
        // type is its length plus 4, so varchar(20) carries 24 and yields 20; without a length the
        // size is 0. System and dropped columns are left out.
        const PgResult columns = m_connection->exec(
            QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), t.typname, a.attnotnull, "
                           "a.attgenerated <> '', a.attidentity <> '' "
                           "OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false), "
                           "CASE WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod >= 4 "
                           "THEN a.atttypmod - 4 ELSE 0 END, "
                           "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                           "AND a.attnum = ANY (i.indkey)) "
                           "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                           "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                           "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
            {m_tableOid});
        QList<int> keyColumns;
        QList<bool> numbered;
        for (int row = 0; row < columns.rowCount(); ++row) {
            Column column;
            column.name = columns.text(row, 0);
            column.type = columns.text(row, 1);
            column.kind = kindOfType(columns.text(row, 2));
            column.size = column.kind == FieldKind::String ? columns.text(row, 6).toInt() : 0;
            column.notNull = columns.value(row, 3).toBool();
            column.generated = columns.value(row, 4).toBool();
            numbered.append(columns.value(row, 5).toBool());
            if (columns.value(row, 7).toBool()) {
                // The column is appended only at the end of the loop, so the present size is its
                // index.
                keyColumns.append(int(schema.columns.size()));
            }
            if (column.kind == FieldKind::Integer) {
                m_integerColumns.insert(column.name);
            }
            schema.columns.append(column);
        }
        // Rows are told apart by a single integer primary key, as the file's rows by their ID.
        if (keyColumns.size() != 1 || schema.columns[keyColumns.first()].kind != FieldKind::Integer) {
            throw EDatabaseError(QCoreApplication::translate("TTable", "%1: table '%2' in %3 has no single integer primary key, so this program "
                                    "cannot tell its rows apart")
                                     .arg(owner, schema.table, m_where));
        }
        Column &key = schema.columns[keyColumns.first()];
        // The kind may change only after the test above, which needs to see Integer.
        key.kind = FieldKind::AutoInc;
        schema.key = m_connection->quoteIdentifier(key.name);
        // Without an identity or a sequence the server gives no number, so the insert must;
        // assignedKey tells statementsFor to do that.
        if (!numbered.at(keyColumns.first())) {
            schema.assignedKey = key.name;
        }
        return schema;
    }

    bool booleanInIntegers(const TableLayout &layout, int field) const
    {
        // The layout gives the kind chosen for the field, m_integerColumns the type the server
        // reported; it takes both to see that they differ.
        return layout.kinds.at(field) == FieldKind::Boolean && m_integerColumns.contains(layout.columns.at(field));
    }

    QList<Prepared> statementsFor(const TableLayout &layout) const
    {
        const QString &table = m_qualifiedTable;
        const QString &key = layout.key;
        const auto quote = [&](const QString &name) { return m_connection->quoteIdentifier(name); };
        // The key leads the list, which is why readRow takes it from column 0. layout.key goes in
        // as it stands and must already be quoted, as schemaOf leaves schema.key; the other column
        // names are bare and quoted here.
        QStringList selected{key};
        for (const QString &column : layout.columns) {
            selected.append(quote(column));
        }
        const QString select = QStringLiteral("SELECT %1 FROM %2 ").arg(selected.join(QStringLiteral(", ")), table);
        QList<Prepared> statements;
        // Puts the common SELECT before the clause and the key in place of {key}. For a key id,
        // the statement after ends in WHERE id > $1 ORDER BY id LIMIT 1, with id quoted.
        const auto add = [&](const char *name, const QString &clause) {
            statements.append({QString::fromLatin1(name), select + QString(clause).replace(QStringLiteral("{key}"), key)});
        };
        add("first", QStringLiteral("ORDER BY {key} LIMIT 1"));
        add("last", QStringLiteral("ORDER BY {key} DESC LIMIT 1"));
        add("after", QStringLiteral("WHERE {key} > $1 ORDER BY {key} LIMIT 1"));
        add("before", QStringLiteral("WHERE {key} < $1 ORDER BY {key} DESC LIMIT 1"));
        add("read", QStringLiteral("WHERE {key} = $1"));
        add("seek", QStringLiteral("WHERE {key} >= $1 ORDER BY {key} LIMIT 1"));
        add("rowsFirst", QStringLiteral("ORDER BY {key} LIMIT $1"));
        add("rowsLast", QStringLiteral("ORDER BY {key} DESC LIMIT $1"));
        add("rowsAfter", QStringLiteral("WHERE {key} > $1 ORDER BY {key} LIMIT $2"));
        add("rowsBefore", QStringLiteral("WHERE {key} < $1 ORDER BY {key} DESC LIMIT $2"));
        statements.append({QStringLiteral("bounds"), QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(key, table)});

        // The row must still hold what was read; a value of a column of no kind is never
        // written, so a change to it does not matter here.
        const auto original = [&](int first) {
            // first is the number of the key's parameter; the compared columns take the numbers
            // after it in the order of layout.compared, which the binds must follow.
            QStringList matches{QStringLiteral("%1 = $%2").arg(key).arg(first)};
            int parameter = first + 1;
            for (int i : layout.compared) {
                const QString column = quote(layout.columns.at(i));
                // IS NOT DISTINCT FROM treats two NULLs as equal, where = would give NULL and make
                // an untouched row look changed. On an integer column the truth value is compared,
                // so a stored 2 still matches an original of true.
                matches.append(booleanInIntegers(layout, i)
                                   ? QStringLiteral("(%1 <> 0) IS NOT DISTINCT FROM $%2::boolean").arg(column).arg(parameter++)
                                   : QStringLiteral("%1 IS NOT DISTINCT FROM $%2").arg(column).arg(parameter++));
            }
            return matches.join(QStringLiteral(" AND "));
        };
        QStringList written, placeholders, assignments;
        // The subquery uses no parameter, so the written values still start at $1. An empty table
        // gives key 1, a highest key of 41 gives 42.
        if (!layout.assignedKey.isEmpty()) {
            written.append(quote(layout.assignedKey));
            placeholders.append(QStringLiteral("(SELECT coalesce(max(%1), 0) + 1 FROM %2)").arg(quote(layout.assignedKey), table));
        }
        // One number serves both the insert's placeholder and the update's assignment, so the same
        // list of written values fits either statement.
        int parameter = 1;
        for (int index : layout.writable) {
            // A boolean field may stand on an integer column, which keeps it as 0 or 1.
            const QString value = booleanInIntegers(layout, index) ? QStringLiteral("$%1::boolean::integer").arg(parameter)
                                                                   : QStringLiteral("$%1").arg(parameter);
            // A boolean for an integer column is cast explicitly because PostgreSQL does not make
            // that conversion by itself in an assignment.
            written.append(quote(layout.columns.at(index)));
            placeholders.append(value);
            assignments.append(QStringLiteral("%1 = %2").arg(quote(layout.columns.at(index)), value));
            ++parameter;
        }
        const QString returning = QStringLiteral(" RETURNING ") + key;
        // An INSERT with an empty column list is not valid SQL, so a table with nothing to write
        // takes DEFAULT VALUES.
        if (written.isEmpty()) {
            statements.append({QStringLiteral("insert"), QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table) + returning});
        } else {
            statements.append({QStringLiteral("insert"),
                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, written.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")))
                                   + returning});
        }
        // UPDATE needs at least one assignment. Setting the key to itself changes no value, yet
        // still tests the originals and reports whether the row matched.
        if (assignments.isEmpty()) {
            assignments.append(key + QStringLiteral(" = ") + key);
        }
        // parameter is now one past the last written value: after three written columns the key is
        // $4 and the originals begin at $5, the order update() binds.
        statements.append({QStringLiteral("update"), QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                         .arg(table, assignments.join(QStringLiteral(", ")), original(parameter))});
        statements.append({QStringLiteral("remove"), QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, original(1))});
        return statements;
    }

    QString m_alias;
    ServerSettings m_settings;
    QString m_where;
    QString m_tableOid;
    QString m_tableName;
    QString m_qualifiedTable;
    // Empty means that the table may be changed; prepareSession() works it out for each new
    // session.
    QString m_readOnlyReason;
    QString m_channel;
    // Raised by reconnect() and cleared by changedElsewhere().
    bool m_missedNotifications = false;
    QList<FieldKind> m_kinds;
    QSet<QString> m_integerColumns;  // columns of an integer type, by name
    // Kept after preparing so that a new session can be given the same statements.
    QList<Prepared> m_statements;
    std::unique_ptr<PgConnection> m_connection;
};

} // namespace

// The returned driver is already connected; a server that cannot be reached raises an
// EDatabaseError instead.
std::unique_ptr<TableDriver> makeDriver(const AliasEntry &entry, const QString &owner)
{
    return std::make_unique<PgDriver>(entry, owner);
}

} // namespace db::pg
