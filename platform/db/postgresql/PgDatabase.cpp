/*
 * Creates an alias's table with its sample rows on a PostgreSQL server, and puts on or takes off
 * the trigger that announces the table's changes; opening a table is handed to makeDriver().
 * Creating and watching each use a connection of their own: they first look up the stored spelling
 * of the names in the system catalogs, then change things inside a PgTransaction that counts only
 * once commit() is reached. The table is committed before its trigger is tried, so a role without
 * the trigger rights still gets its table. The trigger's name and its channel must match what
 * PgDriver checks for and listens on.
 */
#include "PgDatabase.h"

#include "AliasEntry.h"
#include "Credentials.h"
#include "EDatabaseError.h"
#include "PgConnection.h"
#include "PgDriver_p.h"
#include "PgError.h"
#include "PgResult.h"
#include "PgTransaction.h"
#include "ServerSettings.h"
#include "TableDefinition.h"

#include <QCoreApplication>
#include <QStringList>

namespace db::pg {

// The driver connects while it is constructed, unless the alias has a live session in this thread
// already, so a server out of reach raises EDatabaseError here. It keeps a reference to
// `credentials`, which must outlive it.
std::unique_ptr<TableDriver> PgDatabase::openTable(const AliasEntry &entry, const QString &owner,
                                                   Credentials &credentials) const
{
    return makeDriver(entry, owner, credentials);
}

// A table that is there already is an ordinary answer, returned as a sentence; a missing schema
// raises EDatabaseError, and a PgError while making the table passes through to the caller.
std::optional<QString> PgDatabase::init(const AliasEntry &entry, const TableDefinition &definition) const
{
    const ServerSettings server = ServerSettings::of(entry);
    // Nobody to ask here, but a password the keyring keeps for the alias serves.
    Credentials credentials;
    PgConnection connection(entry.name, server, &credentials);
    const QString schema = server.schemaOrDefault();
    // The schema and table as the program finds them when it opens the alias: the names as
    // given, or differing only in case.
    const PgResult schemas = connection.exec(
        QStringLiteral("SELECT nspname FROM pg_namespace WHERE lower(nspname) = lower($1) "
                       "ORDER BY nspname = $1 DESC LIMIT 1"),
        {schema});
    // True sorts before false under DESC, so with both "Sales" and "sales" on the server, asking
    // for "Sales" picks "Sales". No row means that no spelling of the name exists.
    if (schemas.rowCount() == 0) {
        throw EDatabaseError(QCoreApplication::translate("PgDatabase",
                                                         "Schema '%1' does not exist in the PostgreSQL database %2 of "
                                                         "alias '%3'; create it on the server first, or name another "
                                                         "with schema=")
                                 .arg(schema, server.describe(), entry.name));
    }
    // pg_class lists views, indexes and sequences too, and they share one set of names with
    // tables, so one of those counts as well. The server would accept "Orders" beside "orders",
    // but opening ignores case, hence lower() here.
    const PgResult found = connection.exec(
        QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE lower(c.relname) = lower($1) AND n.nspname = $2"),
        {definition.name, schemas.text(0, 0)});
    // A table made by someone else between the look and the making is there already too.
    if (found.text(0, 0).toInt() > 0 || !createTable(connection, definition, schemas.text(0, 0))) {
        return QCoreApplication::translate("PgDatabase",
                                           "Alias '%1' names the PostgreSQL database %2, which has table %3 "
                                           "already; nothing was changed.")
            .arg(entry.name, server.describe(), definition.name);
    }
    // Put together before the trigger is tried, because both endings below begin with it: the
    // table is committed by now, whatever becomes of the trigger.
    const QString made = QCoreApplication::translate("PgDatabase",
                                                     "Created table %1 with %2 sample rows in the PostgreSQL database "
                                                     "%3 of alias '%4'.")
                             .arg(definition.name)
                             .arg(definition.rows.size())
                             .arg(server.describe(), entry.name);
    // A transaction apart from createTable()'s: a failed statement spoils the whole transaction it
    // runs in, so a refused trigger in the same one would take the new table with it.
    try {
        PgTransaction transaction(connection);
        installWatch(connection, schemas.text(0, 0), definition.name);
        transaction.commit();
    } catch (const PgError &error) {
        if (error.sqlState() != QStringLiteral("42501")) {  // insufficient_privilege
            throw;
        }
        return made + QLatin1Char(' ') + watchRefused(entry, connection.user(), schemas.text(0, 0), definition.name);
    }
    return made + QLatin1Char(' ')
        + QCoreApplication::translate("PgDatabase",
                                      "Every change to it, by any program, shows in open windows within a second.");
}

std::optional<QString> PgDatabase::watch(const AliasEntry &entry, const QString &table, bool remove) const
{
    const ServerSettings server = ServerSettings::of(entry);
    PgConnection connection(entry.name, server);
    // The table as the program finds it when it opens the alias.
    const PgResult found = connection.exec(
        QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE lower(n.nspname) = lower($1) AND lower(c.relname) = lower($2) AND c.relkind IN ('r', "
                       "'p') ORDER BY n.nspname = $1 DESC, c.relname = $2 DESC LIMIT 1"),
        {server.schemaOrDefault(), table});
    // The schema's exact spelling outranks the table's: asked for sales and Orders, sales.orders
    // sorts ahead of Sales.Orders, as the first sort key decides. Only ordinary ('r') and
    // partitioned ('p') tables qualify.
    if (found.rowCount() == 0) {
        throw EDatabaseError(QCoreApplication::translate("PgDatabase",
                                                         "Table %1 does not exist in schema '%2' of the PostgreSQL "
                                                         "database %3 of alias '%4'; nothing was changed")
                                 .arg(table, server.schemaOrDefault(), server.describe(), entry.name));
    }
    // From here on the stored spellings are used, since a quoted identifier must match in case.
    // Schema and table are quoted apart; quoted as one, the dot would become part of a single
    // name.
    const QString schema = found.text(0, 0);
    const QString name = found.text(0, 1);
    const QString qualified = connection.quoteIdentifier(schema) + QLatin1Char('.') + connection.quoteIdentifier(name);
    try {
        PgTransaction transaction(connection);
        if (remove) {
            connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                                .arg(connection.quoteIdentifier(watchTrigger()), qualified));
            // The function goes with the last trigger that uses it.
            const QString function = connection.quoteIdentifier(schema) + QLatin1Char('.')
                + connection.quoteIdentifier(watchTrigger());
            // The count runs after the DROP TRIGGER and in its transaction, so it no longer sees
            // this table's trigger. With two watched tables in the schema, removing the first
            // leaves 1 and the function stays; removing the second leaves 0 and it goes. If there
            // is no such function, to_regprocedure gives NULL, the count is 0 and IF EXISTS makes
            // the drop harmless.
            const PgResult users = connection.exec(
                QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgfoid = to_regprocedure($1)"),
                {function + QStringLiteral("()")});
            if (users.text(0, 0).toInt() == 0) {
                connection.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function));
            }
        } else {
            installWatch(connection, schema, name);
        }
        transaction.commit();
    } catch (const PgError &error) {
        if (error.sqlState() != QStringLiteral("42501")) {
            throw;
        }
        // An error here, where init() only adds the same sentence to its answer: the trigger was
        // all that was asked for, and nothing else was done.
        throw EDatabaseError(watchRefused(entry, connection.user(), schema, name));
    }
    if (remove) {
        return QCoreApplication::translate("PgDatabase",
                                           "Removed the trigger from table %1 in the PostgreSQL database %2 of alias "
                                           "'%3': changes made by other programs than reportpad show at the next "
                                           "re-read only.")
            .arg(name, server.describe(), entry.name);
    }
    return QCoreApplication::translate("PgDatabase",
                                       "Table %1 in the PostgreSQL database %2 of alias '%3' now tells open windows of "
                                       "every change, by any program, within a second.")
        .arg(name, server.describe(), entry.name);
}

// The function must exist before the trigger that names it. Both statements replace what is there,
// so running this again is harmless, and the tables of one schema share one function: it takes the
// channel from TG_RELID, so a table with oid 16402 notifies reportpad_table_16402.
void PgDatabase::installWatch(PgConnection &connection, const QString &schema, const QString &table)
{
    const QString function = connection.quoteIdentifier(schema) + QLatin1Char('.')
        + connection.quoteIdentifier(watchTrigger());
    // The channel is the one every program with the table open listens on (its oid); a
    // statement-level trigger tells once per statement, however many rows it changed, and the
    // notice goes out only when the change is committed.
    connection.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$BEGIN PERFORM pg_notify('reportpad_table_' || TG_RELID::text, ''); "
                                   "RETURN NULL; END$$")
                        .arg(function));
    // TRUNCATE can fire statement-level triggers only. PgDriver looks this trigger up by name and
    // leaves out its own notice when it is there and enabled, so another name here would have
    // posts announced twice.
    connection.exec(QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %2 "
                                   "FOR EACH STATEMENT EXECUTE FUNCTION %3()")
                        .arg(connection.quoteIdentifier(watchTrigger()),
                             connection.quoteIdentifier(schema) + QLatin1Char('.') + connection.quoteIdentifier(table),
                             function));
}

QString PgDatabase::watchRefused(const AliasEntry &entry, const QString &user, const QString &schema,
                                 const QString &table)
{
    // The alias name fills both places of %3, so the command in the sentence can be run as it
    // reads.
    return QCoreApplication::translate("PgDatabase",
                                       "User '%1' may not add a trigger to table %2 in the PostgreSQL database of "
                                       "alias '%3': that takes the TRIGGER right on the table (or owning it) and the "
                                       "CREATE right on schema '%4'. Until someone who has them runs \"reportpad-db "
                                       "watch %3\", changes made by other programs than reportpad show at the next "
                                       "re-read only.")
        .arg(user, table, entry.name, schema);
}

namespace {

// Doubles the quotes inside the name, so a"b becomes "a""b". It needs no connection, unlike
// PgConnection::quoteIdentifier(), which lets createStatement() build its text without a server.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString PgDatabase::createStatement(const TableDefinition &definition)
{
    // BY DEFAULT rather than ALWAYS: like a SQLite file's AUTOINCREMENT, the server numbers new
    // rows, and rows copied from a file may keep their numbers.
    QStringList columns{quoted(definition.key)
                        + QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    // The type goes in as it stands, as SQL text, so the definition must give one the server
    // understands. A key ID and a NOT NULL column Name of type TEXT in table Items give CREATE
    // TABLE "Items" ("ID" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "Name" TEXT NOT
    // NULL).
    for (const TableDefinition::Column &column : definition.columns) {
        columns.append(quoted(column.name) + QLatin1Char(' ') + column.type
                       + (column.notNull ? QStringLiteral(" NOT NULL") : QString()));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(definition.name), columns.join(QStringLiteral(", ")));
}

bool PgDatabase::createTable(PgConnection &connection, const TableDefinition &definition, const QString &schema)
{
    // The statements below name the table without a schema, so they depend on the search_path set
    // first in this transaction. The schema is quoted there because the server reads that setting
    // as a list of identifiers and would fold a bare Sales to sales.
    PgTransaction transaction(connection);
    // The table goes where the alias will look for it, whatever the role's search_path says;
    // for this transaction only.
    connection.exec(QStringLiteral("SELECT set_config('search_path', $1, true)"),
                    {connection.quoteIdentifier(schema)});
    try {
        connection.exec(createStatement(definition));
    } catch (const PgError &error) {
        // Only a relation of exactly this spelling ends up here; other spellings are for the
        // caller to look for beforehand. The failed transaction takes no further statements, so it
        // is left without a commit.
        if (error.sqlState() == QStringLiteral("42P07")) {  // duplicate_table
            return false;
        }
        throw;
    }
    QStringList names;
    QStringList marks;
    // The key is not among the names, so the server numbers the rows itself. Each mark is numbered
    // from the marks already there: two columns give $1 and $2, and every row must hold its values
    // in the order of the columns.
    for (const TableDefinition::Column &column : definition.columns) {
        names.append(quoted(column.name));
        marks.append(QLatin1Char('$') + QString::number(marks.size() + 1));
    }
    // Both arg() calls with several values fill their places in one pass, so a %2 inside a table
    // name is not taken for a placeholder.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(definition.name), names.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", ")));
    for (const QVariantList &row : definition.rows) {
        connection.exec(insert, row);
    }
    transaction.commit();
    return true;
}

} // namespace db::pg
