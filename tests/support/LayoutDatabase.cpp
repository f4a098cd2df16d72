#include "LayoutDatabase.h"

#include "Connection.h"
#include "EDatabaseError.h"
#include "Statement.h"

#include <QFile>

namespace testsupport {

namespace {
const char configVariable[] = "REPORTPAD_DB_CONFIG";
}

LayoutDatabase::LayoutDatabase(const std::vector<LayoutRow> &rows)
{
    if (!m_dir.isValid()) {
        throw EDatabaseError(QStringLiteral("Cannot make a temporary folder: %1").arg(m_dir.errorString()));
    }
    LayoutTable::createLayoutDatabase(databasePath(), rows);

    // A relative path, resolved against the configuration's folder.
    QFile config(configPath());
    if (!config.open(QIODevice::WriteOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot write %1: %2").arg(configPath(), config.errorString()));
    }
    config.write("# made by the test's LayoutDatabase\n[" + LayoutTable::alias().toUtf8()
                 + "]\ndriver=sqlite\npath=" + LayoutTable::alias().toUtf8() + ".sqlite\n");
}

LayoutDatabase::~LayoutDatabase()
{
    if (m_exported) {
        if (m_previousConfigVariable) {
            qputenv(configVariable, *m_previousConfigVariable);
        } else {
            qunsetenv(configVariable);
        }
    }
}

QString LayoutDatabase::folder() const
{
    return m_dir.path();
}

QString LayoutDatabase::configPath() const
{
    return m_dir.filePath(QStringLiteral("databases.ini"));
}

QString LayoutDatabase::databasePath() const
{
    return m_dir.filePath(LayoutTable::alias() + QStringLiteral(".sqlite"));
}

std::unique_ptr<db::Session> LayoutDatabase::session() const
{
    return std::make_unique<db::Session>(configPath());
}

void LayoutDatabase::exportConfigToEnvironment()
{
    if (!m_exported) {
        if (qEnvironmentVariableIsSet(configVariable)) {
            m_previousConfigVariable = qgetenv(configVariable);
        }
        m_exported = true;
    }
    qputenv(configVariable, QFile::encodeName(configPath()));
}

void LayoutDatabase::exec(const QString &sql, const QVariantList &binds) const
{
    query(sql, binds);
}

QList<QVariantList> LayoutDatabase::query(const QString &sql, const QVariantList &binds) const
{
    db::Connection connection(databasePath(), db::Connection::Mode::Existing);
    connection.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    db::Statement statement(connection, sql);
    statement.bindAll(binds);
    QList<QVariantList> rows;
    while (statement.step()) {
        QVariantList row;
        for (int column = 0; column < statement.columnCount(); ++column) {
            row.append(statement.column(column));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace testsupport
