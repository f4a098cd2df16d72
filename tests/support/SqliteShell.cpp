/*
 * Drives the sqlite3 command-line shell as a child process. Both SQL and the .dump command go
 * through runShell(), which feeds them to standard input, waits for the exit and turns a failure
 * into EDatabaseError.
 */
#include "SqliteShell.h"

#include "EDatabaseError.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace testsupport {

namespace {

QByteArray runShell(const QString &database, const QByteArray &input)
{
    QProcess shell;
    // -bail stops at the first failing statement, so that a script's error reaches the exit code
    // instead of being passed over.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), database});
    if (!shell.waitForStarted(10000)) {
        throw EDatabaseError(QStringLiteral("The sqlite3 shell could not be started (%1); scripts/deps.sh installs it")
                                 .arg(shell.errorString()));
    }
    shell.write(input);
    // The end of input is what makes the shell exit; without it the wait below would run into its
    // 60 seconds.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        throw EDatabaseError(QStringLiteral("The sqlite3 shell failed on %1: %2")
                                 .arg(database, QString::fromUtf8(shell.readAllStandardError())));
    }
    return shell.readAllStandardOutput();
}

} // namespace

QString runSqliteShell(const QString &database, const QString &sql)
{
    return QString::fromUtf8(runShell(database, sql.toUtf8()));
}

QByteArray dumpWithSqliteShell(const QString &database)
{
    return runShell(database, QByteArrayLiteral(".dump\n"));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
