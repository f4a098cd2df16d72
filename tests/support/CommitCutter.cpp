/*
 * Makes transactions hang at COMMIT by naming a synchronous standby that does not exist, and can
 * end the hanging sessions from a second thread. The constructor changes the server and waits
 * until new sessions see it before the watcher thread starts; the destructor joins that thread
 * before it resets the server. The watcher adds to an atomic count that the test's thread reads,
 * and an atomic flag tells it to stop.
 */
#include "CommitCutter.h"

#include "EDatabaseError.h"
#include "PgConnection.h"
#include "PgResult.h"

#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

namespace {

// Sets the server-wide settings and waits until a new session sees them.
void configure(PostgresServer &server, const QString &standbys, const QString &commit)
{
    db::PgConnection admin(QStringLiteral("admin"), server.settings());
    const QString set = QStringLiteral("ALTER SYSTEM SET %1 = %2");
    const QString reset = QStringLiteral("ALTER SYSTEM RESET %1");
    admin.exec(standbys.isEmpty() ? reset.arg(QStringLiteral("synchronous_standby_names"))
                                  : set.arg(QStringLiteral("synchronous_standby_names"), standbys));
    admin.exec(commit.isEmpty() ? reset.arg(QStringLiteral("synchronous_commit"))
                                : set.arg(QStringLiteral("synchronous_commit"), commit));
    admin.exec(QStringLiteral("SELECT pg_reload_conf()"));
    QElapsedTimer waited;
    waited.start();
    // SHOW gives the value without the quotes of the SQL literal, and an empty text after RESET.
    // Polling this one setting is enough, as a reload reads both from the same file.
    const QString expected = standbys.isEmpty() ? QString() : QStringLiteral("never_there");
    while (waited.elapsed() < 10000) {
        // pg_reload_conf() returns before the reload has happened, so each round opens a new
        // session, which starts with the settings the server has by then.
        db::PgConnection probe(QStringLiteral("admin"), server.settings());
        if (probe.exec(QStringLiteral("SHOW synchronous_standby_names")).text(0, 0) == expected) {
            return;
        }
        QThread::msleep(20);
    }
    throw EDatabaseError(QStringLiteral("the server did not take the new synchronous_standby_names"));
}

} // namespace

CommitCutter::CommitCutter(PostgresServer &server, const QString &database, bool endSessions)
    : m_server(server), m_database(database)
{
    // The values go into the statement as they are, so they bring their own SQL quotes; an empty
    // one would mean RESET.
    configure(m_server, QStringLiteral("'never_there'"), QStringLiteral("'local'"));
    if (endSessions) {
        m_watcher = std::thread([this] { watch(); });
    }
}

CommitCutter::~CommitCutter()
{
    // The flag must be set before the join, or watch() would never leave its loop. Without
    // `endSessions` there is no thread to join.
    m_stop = true;
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
    try {
        configure(m_server, QString(), QString());
    } catch (const EDatabaseError &) {
        // The server goes with the test program.
    }
}

void CommitCutter::watch()
{
    try {
        db::PgConnection watcher(QStringLiteral("watcher"), m_server.settings());
        while (!m_stop) {
            // One statement both ends the sessions and counts them: FILTER keeps the rows for
            // which pg_terminate_backend returned true.
            const db::PgResult ended = watcher.exec(
                QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE datname = $1 AND wait_event = 'SyncRep'"),
                {m_database});
            m_cut += ended.text(0, 0).toInt();
            QThread::msleep(5);
        }
    } catch (const EDatabaseError &) {
        // A watcher that cannot watch cuts nothing; the tests count the cuts.
    }
}

int CommitCutter::cutReaching(int count) const
{
    QElapsedTimer waited;
    waited.start();
    // After the timeout the result is below `count`, so the caller must still compare it.
    while (m_cut.load() < count && waited.elapsed() < 5000) {
        QThread::msleep(5);
    }
    return m_cut.load();
}

QString CommitCutter::holdingFunction(const QString &name)
{
    // The third argument, true, limits the setting to the current transaction, where it overrides
    // the server-wide 'local'.
    return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN PERFORM set_config('synchronous_commit', 'on', true); RETURN NULL; END$$")
        .arg(name);
}

QString CommitCutter::endingFunction(const QString &name)
{
    return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END$$")
        .arg(name);
}

} // namespace testsupport
