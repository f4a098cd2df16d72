/*
 * Answers the configuration's questions about aliases that name an SQLite file, and builds new
 * database files. The alias side keeps no state: a written path is first made into a full one
 * against the configuration's folder, and later calls read it back from the entry. Creating a file
 * opens it, writes the table and its rows in one transaction, and deletes everything again if a
 * step throws.
 */
#include "SqliteDatabase.h"

#include "AliasEntry.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "SqliteTable_p.h"
#include "SqliteTransaction.h"
#include "TableDefinition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace db::sqlite {

QString SqliteDatabase::pathKey()
{
    return QStringLiteral("path");
}

QString SqliteDatabase::name() const
{
    return QStringLiteral("sqlite");
}

QStringList SqliteDatabase::keys() const
{
    return {pathKey()};
}

QString SqliteDatabase::problem(const QString &alias, const QString &key, const QString &value) const
{
    // Checks for emptiness alone; whether the file exists is a separate question, answered by
    // present().
    if (key == pathKey() && value.isEmpty()) {
        return QCoreApplication::translate("AliasConfig", "the path of alias '%1' is empty").arg(alias);
    }
    return QString();
}

QString SqliteDatabase::kept(const QString &key, const QString &value, const QString &folder) const
{
    if (key != pathKey()) {
        return value;
    }
    // "~/" is the user's home folder, as a shell would read it; other paths are absolute or
    // relative to the configuration's folder. Joined by hand: Qt's own joining takes a name
    // that begins with ':' for one of its resources and leaves it relative to wherever the
    // program happens to run.
    if (value.startsWith(QLatin1Char('/'))) {
        // cleanPath() works on the text alone: it folds "." and ".." without looking at the disk,
        // so symbolic links are not resolved.
        return QDir::cleanPath(value);
    }
    const bool home = value.startsWith(QStringLiteral("~/"));
    // mid(1) drops the '~' and keeps the slash: with home /home/u, "~/a.db" gives /home/u/a.db.
    // With folder /etc/app, "../data/a.db" gives /etc/data/a.db. A name such as "~x/a.db" counts
    // as relative to the folder.
    return QDir::cleanPath(home ? QDir::homePath() + value.mid(1) : folder + QLatin1Char('/') + value);
}

QString SqliteDatabase::lack(const AliasEntry &entry) const
{
    // Looks only for the key's presence; an empty path is reported by problem().
    if (entry.settings.count(pathKey()) == 0) {
        return QCoreApplication::translate("AliasConfig", "alias '%1' has no path").arg(entry.name);
    }
    return QString();
}

QString SqliteDatabase::keyRefusal(const QString &key, const QString &alias) const
{
    return QCoreApplication::translate("AliasConfig", "unknown key '%1' in alias '%2'; the keys are driver and path")
        .arg(key, alias);
}

QString SqliteDatabase::describe(const AliasEntry &entry) const
{
    return entry.setting(pathKey());
}

bool SqliteDatabase::present(const AliasEntry &entry) const
{
    return QFileInfo::exists(entry.setting(pathKey()));
}

QString SqliteDatabase::database(const AliasEntry &entry) const
{
    return QCoreApplication::translate("SqliteDatabase", "the database file %1").arg(entry.setting(pathKey()));
}

std::unique_ptr<TableDriver> SqliteDatabase::openTable(const AliasEntry &entry, const QString &owner,
                                                       Credentials &) const
{
    return makeDriver(entry, owner);
}

std::optional<QString> SqliteDatabase::init(const AliasEntry &, const TableDefinition &) const
{
    return std::nullopt;
}

namespace {

QString quoted(const QString &name)
{
    // A double quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A plain name as written, any other quoted, so that the statement reads as a person writes it.
QString sqlName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : quoted(name);
}

// WAL mode keeps the -wal and -shm files beside the database, and a rollback journal uses
// -journal. Removing one that does not exist merely returns false.
void removeCreated(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

void fill(SqliteConnection &connection, const TableDefinition &definition)
{
    // Has to come before the transaction, since SQLite cannot switch to WAL inside one. The mode
    // is stored in the file, whereas synchronous holds for this connection only.
    connection.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    connection.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    SqliteTransaction transaction(connection);
    connection.exec(SqliteDatabase::createStatement(definition));
    QStringList names;
    QStringList marks;
    for (const TableDefinition::Column &column : definition.columns) {
        names.append(quoted(column.name));
        marks.append(QStringLiteral("?"));
    }
    // The key column is left out, so SQLite numbers the rows itself. Columns a and b of table t
    // give INSERT INTO "t" ("a", "b") VALUES (?, ?), so each row's values must follow the order of
    // definition.columns.
    SqliteStatement insert(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quoted(definition.name), names.join(QStringLiteral(", ")),
                                                marks.join(QStringLiteral(", "))));
    for (const QVariantList &row : definition.rows) {
        insert.bindAll(row);
        insert.step();
        // SQLite refuses new values on a statement that has been stepped and not reset.
        insert.reset();
    }
    transaction.commit();
}

} // namespace

QString SqliteDatabase::createStatement(const TableDefinition &definition)
{
    // INTEGER PRIMARY KEY makes the key the table's rowid, and AUTOINCREMENT keeps the numbers of
    // deleted rows from being given out again.
    QStringList columns{sqlName(definition.key) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const TableDefinition::Column &column : definition.columns) {
        columns.append(sqlName(column.name) + QLatin1Char(' ') + column.type
                       + (column.notNull ? QStringLiteral(" NOT NULL") : QString()));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlName(definition.name), columns.join(QStringLiteral(", ")));
}

void SqliteDatabase::createDatabase(const QString &path, const TableDefinition &definition)
{
    try {
        // Declared inside the try block so that unwinding closes the connection before the handler
        // deletes its files.
        auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::Create);
        fill(*connection, definition);
    } catch (...) {
        // Mode::Create also opens a file that already exists, and a failure would then delete that
        // file; hence the rule that nothing may be at the path beforehand.
        removeCreated(path);
        throw;
    }
}

} // namespace db::sqlite
