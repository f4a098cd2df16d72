/*
 * Gives each object a database of its own on a shared PostgreSQL server. The constructor creates
 * it over an admin session, fills the layout table over a second one and writes the alias file
 * that session() and the exported configuration point at. exec() and query() then open a fresh
 * connection per call, and the destructor drops the database while the server still runs.
 */
#include "ServerLayoutDatabase.h"

#include "AliasFile.h"
#include "EDatabaseError.h"
#include "PgConnection.h"
#include "PgResult.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>

namespace testsupport {

namespace {

// '?' parameters numbered as the server wants them. The tests' SQL has no '?' in literals.
QString numbered(const QString &sql)
{
    QString result;
    // Numbers start at 1 and follow the order of the binds: "a = ? AND b = ?" becomes "a = $1 AND
    // b = $2".
    int next = 1;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?')) {
            result += QStringLiteral("$%1").arg(next++);
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

ServerLayoutDatabase::ServerLayoutDatabase(PostgresServer &server, const std::vector<LayoutRow> &rows)
    : m_server(server)
{
    static std::atomic<int> made{0};
    // The process ID and the counter keep names apart: the second object made in process 4711 gets
    // layouts_4711_2.
    m_name = QStringLiteral("layouts_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // Checked before CREATE DATABASE, because a constructor that throws gets no destructor call.
    if (!m_dir.isValid()) {
        throw EDatabaseError(QStringLiteral("Cannot make a temporary folder: %1").arg(m_dir.errorString()));
    }
    {
        // The new database cannot be connected to before it exists, so the server's own settings
        // are used here.
        db::PgConnection admin(QStringLiteral("admin"), server.settings());
        admin.exec(QStringLiteral("CREATE DATABASE ") + admin.quoteIdentifier(m_name));
    }
    db::PgConnection connection(LayoutTable::alias(), settings());
    LayoutTable::createLayoutTable(connection, rows);

    writeServerAliasFile(configPath(), LayoutTable::alias(), settings());
}

ServerLayoutDatabase::~ServerLayoutDatabase()
{
    // An exception that left a destructor would end the test program.
    try {
        if (m_server.isRunning()) {
            db::PgConnection admin(QStringLiteral("admin"), m_server.settings());
            // FORCE ends sessions still open on the database; without it, one left connected would
            // make the drop fail.
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(admin.quoteIdentifier(m_name)));
        }
    } catch (const EDatabaseError &) {
        // The server goes with the test program; a database left on it goes too.
    }
}

QString ServerLayoutDatabase::folder() const
{
    return m_dir.path();
}

QString ServerLayoutDatabase::configPath() const
{
    return m_dir.filePath(QStringLiteral("databases.ini"));
}

db::ServerSettings ServerLayoutDatabase::settings() const
{
    db::ServerSettings settings = m_server.settings();
    settings.dbname = m_name;
    return settings;
}

std::unique_ptr<db::Session> ServerLayoutDatabase::session() const
{
    return std::make_unique<db::Session>(configPath());
}

void ServerLayoutDatabase::exportConfigToEnvironment()
{
    m_exportedConfig.point(configPath());
}

void ServerLayoutDatabase::exec(const QString &sql, const QVariantList &binds) const
{
    query(sql, binds);
}

QList<QVariantList> ServerLayoutDatabase::query(const QString &sql, const QVariantList &binds) const
{
    // A connection of its own sees only what other sessions have committed, and takes no part in
    // their transactions.
    db::PgConnection connection(QStringLiteral("test"), settings());
    const db::PgResult result = connection.exec(numbered(sql), binds);
    QList<QVariantList> rows;
    for (int row = 0; row < result.rowCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < result.columnCount(); ++column) {
            QVariant value = result.value(row, column);
            if (value.typeId() == QMetaType::Bool) {
                value = qlonglong(value.toBool() ? 1 : 0);
            } else if (value.typeId() == QMetaType::LongLong) {
                value = qlonglong(value.toLongLong());
            }
            values.append(value);
        }
        rows.append(values);
    }
    return rows;
}

} // namespace testsupport
