/*
 * Runs a private PostgreSQL cluster by calling the server's own command-line programs. A primary
 * is made by initdb and a standby by pg_basebackup; both then go through configure() and start(),
 * in that order, because the socket folder and port are read only when the server starts. Every
 * program goes through output(), which cleans the environment, switches user when needed and turns
 * a failure into an exception carrying the server's log. The running flag changes only after
 * pg_ctl has succeeded, and it decides whether a start or stop does anything.
 */
#include "PostgresServer.h"

#include "EDatabaseError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The temporary folder's parent must be reachable by `nobody` and short enough that the
// socket's path fits in a sockaddr_un (107 bytes).
QString temporaryTemplate(bool asNobody)
{
    QString base = QDir::tempPath();
    // At the limit, 60 bytes of base, 20 of folder name and 14 of "/.s.PGSQL.5432" make 94, which
    // is within the 107.
    if (asNobody || base.toUtf8().size() > 60) {
        base = QStringLiteral("/tmp");
    }
    return base + QStringLiteral("/reportpad-pg-XXXXXX");
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

} // namespace

// m_folder is initialised before m_asNobody, so its template asks runningAsRoot() itself and does
// not read a member that is not set yet.
PostgresServer::PostgresServer() : m_folder(temporaryTemplate(runningAsRoot())), m_asNobody(runningAsRoot())
{
    // Comes first: initdb may run as `nobody` and must be able to create the data folder inside
    // this one.
    prepareFolder();
    // No fsync while the cluster is made (-N): it is thrown away at the end, and syncing its
    // files is most of initdb's time. The running server syncs as usual.
    run(QStringLiteral("initdb"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), superuser(), QStringLiteral("-E"),
         QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N"), QStringLiteral("-A"),
         QStringLiteral("trust")},
        QStringLiteral("make a cluster"));
    configure();
    start();
}

PostgresServer::PostgresServer(const PostgresServer &primary, Standby)
    : m_folder(temporaryTemplate(runningAsRoot())), m_asNobody(runningAsRoot())
{
    prepareFolder();
    copyFrom(primary);
}

// Needs this server stopped and its data folder absent or empty, since pg_basebackup refuses a
// folder with files in it. `-c fast` asks the primary for its checkpoint at once instead of a
// slow, spread-out one.
void PostgresServer::copyFrom(const PostgresServer &primary)
{
    // -R writes the primary's address into the copy and marks it a standby, which follows the
    // primary's changes over streaming replication once started.
    run(QStringLiteral("pg_basebackup"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-h"), primary.socketFolder(), QStringLiteral("-p"),
         QString::number(primary.port()), QStringLiteral("-U"), primary.superuser(), QStringLiteral("-R"),
         QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast"),
         QStringLiteral("--no-sync")},
        QStringLiteral("copy the primary for a standby"));
    configure();
    start();
}

void PostgresServer::rejoinAsStandbyOf(const PostgresServer &primary)
{
    // Stopping also clears m_running; otherwise the start() at the end of copyFrom() would return
    // without starting anything. The log lies beside the data folder, so it outlives the removal.
    stopImmediately();
    if (!QDir(dataFolder()).removeRecursively()) {
        throw EDatabaseError(QStringLiteral("Cannot remove the old cluster in %1").arg(dataFolder()));
    }
    copyFrom(primary);
}

void PostgresServer::prepareFolder()
{
    if (!m_folder.isValid()) {
        throw EDatabaseError(QStringLiteral("Cannot make a temporary folder for the test's PostgreSQL server: %1")
                                 .arg(m_folder.errorString()));
    }
    if (m_asNobody) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            throw EDatabaseError(QStringLiteral("There is no user 'nobody' to run the test's PostgreSQL server as"));
        }
        // Only the folder itself changes hands: what the PostgreSQL programs create in it later
        // belongs to `nobody` already.
        if (chown(QFile::encodeName(m_folder.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw EDatabaseError(
                QStringLiteral("Cannot give the folder %1 to user 'nobody' for the test's PostgreSQL server")
                    .arg(m_folder.path()));
        }
    }
}

void PostgresServer::configure()
{
    // Appended settings win over initdb's defaults, and a standby's over the primary's it was
    // copied with, earlier in the file.
    QFile config(dataFolder() + QStringLiteral("/postgresql.conf"));
    if (!config.open(QIODevice::Append)) {
        throw EDatabaseError(QStringLiteral("Cannot add settings to %1: %2").arg(config.fileName(), config.errorString()));
    }
    // With no TCP address the port only names the socket file, so several servers can share 5432,
    // each in a folder of its own.
    config.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n")
                     .arg(socketFolder())
                     .arg(port())
                     .toUtf8());
    config.close();
    // The first matching line decides, so the superuser's must stand before the one for all roles.
    // Replication has its own line because "all" does not cover it. The old content is dropped, as
    // initdb's `trust` lines would let every role in without a password. Truncating keeps the
    // file's owner, which matters when root writes it for `nobody`.
    QFile access(dataFolder() + QStringLiteral("/pg_hba.conf"));
    if (!access.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EDatabaseError(QStringLiteral("Cannot write %1: %2").arg(access.fileName(), access.errorString()));
    }
    // The superuser may also stream the server's changes to a standby.
    access.write(QStringLiteral("local all %1 trust\nlocal replication %1 trust\nlocal all all scram-sha-256\n")
                     .arg(superuser())
                     .toUtf8());
    access.close();
}

void PostgresServer::promote()
{
    // With -w the call returns only once the promotion is complete, so the caller can write
    // straight away; after 60 seconds it fails instead.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
         QStringLiteral("promote")},
        QStringLiteral("promote the standby"));
}

PostgresServer::~PostgresServer()
{
    // This body runs before m_folder is destroyed, so the server is stopped before its files are
    // removed. No exception may leave a destructor, hence the catches.
    if (!m_running) {
        return;
    }
    try {
        stopWith(QStringLiteral("fast"));
    } catch (const EDatabaseError &) {
        try {
            stopWith(QStringLiteral("immediate"));
        } catch (const EDatabaseError &) {
            // Nothing left to try; the folder goes anyway.
        }
    }
}

void PostgresServer::start()
{
    if (m_running) {
        return;
    }
    // `-l` sends the server's output to the file that log() reads; -w waits until the server
    // accepts connections.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"), logFile(), QStringLiteral("-w"), QStringLiteral("-t"),
         QStringLiteral("60"), QStringLiteral("start")},
        QStringLiteral("start"));
    // A failed start throws above and leaves the flag false.
    m_running = true;
}

void PostgresServer::stop()
{
    if (m_running) {
        stopWith(QStringLiteral("fast"));
    }
}

void PostgresServer::stopImmediately()
{
    if (m_running) {
        stopWith(QStringLiteral("immediate"));
    }
}

void PostgresServer::stopWith(const QString &mode)
{
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), mode, QStringLiteral("-w"), QStringLiteral("-t"),
         QStringLiteral("60"), QStringLiteral("stop")},
        QStringLiteral("stop"));
    // Not reached when pg_ctl fails: the flag stays true, so a further stop, such as the
    // destructor's immediate one, is still tried.
    m_running = false;
}

QString PostgresServer::socketFolder() const
{
    return m_folder.path();
}

db::ServerSettings PostgresServer::settings(const QString &user) const
{
    db::ServerSettings settings;
    settings.host = socketFolder();
    settings.port = QString::number(port());
    settings.dbname = database();
    settings.user = user.isEmpty() ? superuser() : user;
    return settings;
}

QString PostgresServer::log() const
{
    // A missing file gives an empty text, not an error, because output() adds the log to its
    // messages even when initdb fails and no server has run yet.
    QFile file(logFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString PostgresServer::dataFolder() const
{
    return m_folder.filePath(QStringLiteral("data"));
}

QString PostgresServer::logFile() const
{
    return m_folder.filePath(QStringLiteral("server.log"));
}

QString PostgresServer::psql(const QString &database, const QString &sql) const
{
    // `-X` keeps the caller's psqlrc from changing the output. Standard error is merged in, so
    // notices are part of the returned text as well.
    return output(QStringLiteral("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                   QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"), QString::number(port()),
                   QStringLiteral("-U"), superuser(), QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
                  QStringLiteral("run psql"));
}

void PostgresServer::run(const QString &program, const QStringList &arguments, const QString &what)
{
    output(program, arguments, what);
}

QString PostgresServer::output(const QString &program, const QStringList &arguments, const QString &what) const
{
    const QString binary = QStringLiteral(REPORTPAD_PG_BINDIR "/") + program;
    QProcess process;
    // `nobody` may have no access to the directory the tests were started in, but it owns this
    // one.
    process.setWorkingDirectory(m_folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's messages in English whatever the caller's locale, and no settings of the
    // caller's (PGDATA, PGPORT ...) steering the programs elsewhere.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so removing entries does not disturb the loop. LC_ variables
    // must go because they take precedence over the LANG set below.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("PG")) || name.startsWith(QStringLiteral("LC_"))) {
            environment.remove(name);
        }
    }
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    if (m_asNobody) {
        // The "--" ends runuser's own options, so that -D, -U and the like reach the PostgreSQL
        // program.
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                             QStringLiteral("--"), binary}
                                                     + arguments);
    } else {
        process.start(binary, arguments);
    }
    // Longer than the 60 seconds given to pg_ctl, so that pg_ctl gives up first and its own
    // explanation reaches the message. A program that cannot be started ends up here too.
    if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        throw EDatabaseError(QStringLiteral("The test's PostgreSQL server could not %1 (%2): %3\n%4")
                                 .arg(what, binary, QString::fromUtf8(process.readAll()), log()));
    }
    return QString::fromUtf8(process.readAll());
}

} // namespace testsupport
