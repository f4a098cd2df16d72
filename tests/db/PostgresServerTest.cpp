/*
 * Starts a private PostgreSQL server and checks its life cycle from outside, through libpq, the
 * file system and the process table. One test connects, reads the server's settings and process
 * id, stops it, sees that connecting fails, and starts it again. The server object lives in an
 * inner block, so its destructor runs before the last checks, which look for a leftover folder or
 * process.
 */
#include "PostgresServer.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cerrno>
#include <memory>
#include <signal.h>

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// Returns the connection whether or not it succeeded, so callers must check PQstatus. The byte
// arrays are named locals because `values` only points into them until the call returns.
Connection connectTo(const testsupport::PostgresServer &server)
{
    const QByteArray host = server.socketFolder().toUtf8();
    const QByteArray port = QByteArray::number(server.port());
    const QByteArray user = server.superuser().toUtf8();
    const QByteArray dbname = server.database().toUtf8();
    const char *keys[] = {"host", "port", "user", "dbname", nullptr};
    const char *values[] = {host.constData(), port.constData(), user.constData(), dbname.constData(), nullptr};
    return Connection(PQconnectdbParams(keys, values, 0), &PQfinish);
}

// Expects exactly one row; anything else comes back as a "(failed: ...)" text, so the comparison
// in the test fails and prints the server's message.
QString firstValue(PGconn *connection, const char *sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) {
        return QStringLiteral("(failed: %1)").arg(QString::fromUtf8(PQerrorMessage(connection)));
    }
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

// pg_ctl returns once the server has removed its pid file, a moment before the process ends and
// is reaped by whoever adopted it; a zombie runs no more.
bool processEnds(pid_t pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        // Signal 0 delivers nothing and only asks whether the process exists; an error other than
        // ESRCH, such as EPERM, does not count as ended.
        if (kill(pid, 0) == -1 && errno == ESRCH) {
            return true;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // The state letter follows the command name in parentheses, as in "123 (postgres) Z 1".
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// The harness itself: a server on a socket in its own folder only, run by a user who is not
// root, that can be stopped and started again, and that leaves neither a process nor a file.
TEST(PostgresServer, RunsOnItsOwnSocketStopsStartsAndLeavesNothing)
{
    QString folder;
    pid_t postmaster = 0;
    {
        testsupport::PostgresServer server;
        folder = server.socketFolder();
        const QString socket = folder + QStringLiteral("/.s.PGSQL.5432");
        EXPECT_TRUE(QFileInfo::exists(socket));
        EXPECT_NE(QFileInfo(folder + QStringLiteral("/data/PG_VERSION")).ownerId(), 0u);

        Connection connection = connectTo(server);
        ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get()) << server.log().toStdString();
        // An empty listen_addresses means no TCP port is open, only the Unix socket.
        EXPECT_EQ(firstValue(connection.get(), "SHOW listen_addresses"), QString());
        EXPECT_EQ(firstValue(connection.get(), "SHOW unix_socket_directories"), folder);
        EXPECT_EQ(firstValue(connection.get(), "SHOW server_encoding"), QStringLiteral("UTF8"));
        QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        ASSERT_GT(postmaster, 0);
        connection.reset();

        server.stop();
        EXPECT_FALSE(server.isRunning());
        EXPECT_FALSE(QFileInfo::exists(socket));
        EXPECT_NE(PQstatus(connectTo(server).get()), CONNECTION_OK);

        server.start();
        Connection again = connectTo(server);
        ASSERT_EQ(PQstatus(again.get()), CONNECTION_OK) << PQerrorMessage(again.get());
        EXPECT_EQ(firstValue(again.get(), "SELECT 6 * 7"), QStringLiteral("42"));
        QFile newPidFile(folder + QStringLiteral("/data/postmaster.pid"));
        ASSERT_TRUE(newPidFile.open(QIODevice::ReadOnly));
        // The restarted server is a new process, so the final check must follow this id and not
        // the one that has already stopped.
        postmaster = pid_t(newPidFile.readLine().trimmed().toInt());
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(processEnds(postmaster)) << "the server " << postmaster << " still runs";
}

} // namespace
