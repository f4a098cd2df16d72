/*
 * Makes a small SQLite layout database and its alias file in a temporary folder, and lets a test
 * look at the result from outside the program. The constructor picks one of two ways to make the
 * file: the project's own table code for WAL, or a script piped into the sqlite3 shell for a
 * rollback journal. The paths are derived from the temporary folder on each call. Checks of the
 * header and of leftover files read the disk directly, while exec() and query() open a connection
 * for each call.
 */
#include "LayoutDatabase.h"

#include "AliasFile.h"
#include "SqliteConnection.h"
#include "EDatabaseError.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

namespace {

// Text as the shell reads it whatever it holds (quotes, line ends, control characters): its
// UTF-8 bytes in hexadecimal, turned back into text in the database's encoding.
QString textLiteral(const std::optional<QString> &text)
{
    // NULL and empty stay apart: std::nullopt gives NULL, an empty string gives CAST(X'' AS TEXT),
    // and "A" gives CAST(X'41' AS TEXT).
    if (!text) {
        return QStringLiteral("NULL");
    }
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(text->toUtf8().toHex()));
}

QString numberLiteral(const std::optional<qint32> &number)
{
    return number ? QString::number(*number) : QStringLiteral("NULL");
}

// Makes the database as a user does at the sqlite3 shell, with the shell's and SQLite's
// defaults (no ~/.sqliterc is read), the rows in one transaction.
void makeWithShell(const QString &path, const std::vector<LayoutRow> &rows)
{
    QString script = QStringLiteral("BEGIN;\n") + LayoutTable::createStatement() + QStringLiteral(";\n");
    for (const LayoutRow &row : rows) {
        script += QStringLiteral("INSERT INTO item (\"项目\", com, line, \"内容\", \"是否打印\") "
                                 "VALUES (%1, %2, %3, %4, %5);\n")
                      .arg(textLiteral(row.item), numberLiteral(row.com), numberLiteral(row.line),
                           textLiteral(row.content), row.print ? QStringLiteral("1") : QStringLiteral("0"));
    }
    script += QStringLiteral("COMMIT;\n");

    QProcess shell;
    // With -bail the shell stops at the first failing statement, so COMMIT is not reached and no
    // rows are kept.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"),
                                            QStringLiteral("-init"), QStringLiteral("/dev/null"), path});
    if (!shell.waitForStarted(30000)) {
        throw EDatabaseError(QStringLiteral("Cannot start the sqlite3 shell to make %1 (scripts/deps.sh installs it): %2")
                                 .arg(path, shell.errorString()));
    }
    shell.write(script.toUtf8());
    // The shell reads its script from standard input; without the end of input it would wait for
    // more SQL until the timeout below.
    shell.closeWriteChannel();
    const bool finished = shell.waitForFinished(30000);
    const QString errors = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    // Anything on standard error counts as a failure, even with exit code 0, so a warning cannot
    // pass unseen into a test's data.
    if (!finished || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0 || !errors.isEmpty()) {
        throw EDatabaseError(QStringLiteral("The sqlite3 shell could not make %1 (exit code %2): %3")
                                 .arg(path)
                                 .arg(shell.exitCode())
                                 .arg(finished ? errors : QStringLiteral("it did not finish")));
    }
}

} // namespace

const char *journalName(Journal journal)
{
    return journal == Journal::Wal ? "Wal" : "Rollback";
}

LayoutDatabase::LayoutDatabase(const std::vector<LayoutRow> &rows, Journal journal)
{
    // All paths come from this folder, so it is checked before the first of them is used.
    if (!m_dir.isValid()) {
        throw EDatabaseError(QStringLiteral("Cannot make a temporary folder: %1").arg(m_dir.errorString()));
    }
    if (journal == Journal::Wal) {
        LayoutTable::createLayoutDatabase(databasePath(), rows);
    } else {
        makeWithShell(databasePath(), rows);
    }

    // A relative path, resolved against the configuration's folder.
    writeAliasFile(configPath(), LayoutTable::alias(), LayoutTable::alias() + QStringLiteral(".sqlite"));
}

LayoutDatabase::~LayoutDatabase() = default;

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
    m_exportedConfig.point(configPath());
}

QByteArray LayoutDatabase::fileBytes() const
{
    QFile file(databasePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot read %1: %2").arg(databasePath(), file.errorString()));
    }
    return file.readAll();
}

QString LayoutDatabase::storedJournalMode() const
{
    // The signature is 16 bytes with its closing NUL, and the two version bytes sit at offsets 18
    // and 19, hence 20 bytes. A file SQLite has not written to yet is empty and raises here.
    const QByteArray header = fileBytes().left(20);
    if (header.size() < 20 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        throw EDatabaseError(QStringLiteral("%1 has no SQLite header").arg(databasePath()));
    }
    if (header.at(18) == 2 && header.at(19) == 2) {
        return QStringLiteral("wal");
    }
    if (header.at(18) == 1 && header.at(19) == 1) {
        return QStringLiteral("rollback");
    }
    // Mixed or unfamiliar versions are reported, not raised: bytes 2 and 1 give "unknown (2, 1)",
    // which a failing comparison then shows.
    return QStringLiteral("unknown (%1, %2)").arg(int(header.at(18))).arg(int(header.at(19)));
}

QStringList LayoutDatabase::otherFiles() const
{
    // Hidden and system entries are listed too, so that nothing left in the folder escapes the
    // check. Removing a name that is not in the list changes nothing.
    QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeOne(QFileInfo(databasePath()).fileName());
    names.removeOne(QFileInfo(configPath()).fileName());
    return names;
}

void LayoutDatabase::exec(const QString &sql, const QVariantList &binds) const
{
    // query() steps the statement to its end, which is what carries out an INSERT or UPDATE; any
    // rows are dropped.
    query(sql, binds);
}

QList<QVariantList> LayoutDatabase::query(const QString &sql, const QVariantList &binds) const
{
    db::SqliteConnection connection(databasePath(), db::SqliteConnection::Mode::Existing);
    // Code under test may hold a lock on the file; SQLite then retries for up to five seconds
    // before it reports the database as busy.
    connection.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    // Declared after the connection, so the statement is destroyed before the connection it
    // belongs to.
    db::SqliteStatement statement(connection, sql);
    statement.bindAll(binds);
    QList<QVariantList> rows;
    // A statement that yields no rows leaves the list empty; the values are copied out before the
    // next step moves to another row.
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
