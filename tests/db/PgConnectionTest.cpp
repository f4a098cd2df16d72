/*
 * Runs PostgreSQL sessions against the test server and checks what a caller gets back: sorted,
 * worded failures, values unchanged by the trip, and transactions undone unless committed. The
 * suites share one fixture, which makes the role clerk anew before each suite; a case then
 * prepares a password file and settings, acts, and compares the message, kind or rows. Failures
 * travel as db::PgError, which messageOf turns into text, while the attempt that never waits is
 * driven by running the event loop. Tables made here outlive their tests on the shared server, so
 * each test creates, fills or empties what it needs in a way that can be repeated.
 */
#include "Credentials.h"
#include "PgConnectAttempt.h"
#include "PgConnection.h"
#include "PgError.h"
#include "PgTransaction.h"
#include "ServerFixture.h"
#include "SilentHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// The expected messages below spell this name out, so changing it means changing them too.
const QString alias = QStringLiteral("layouts");

// Connects as the superuser, who needs no password.
db::PgConnection owner()
{
    return db::PgConnection(alias, testServer().settings());
}

// Catches db::PgError only; any other exception goes on to GoogleTest and fails the test. When
// nothing is thrown `kind` stays as it was, so callers preset it to a kind their cases do not
// expect.
QString messageOf(const std::function<void()> &action, db::PgError::Kind *kind = nullptr)
{
    try {
        action();
    } catch (const db::PgError &error) {
        if (kind) {
            *kind = error.kind();
        }
        return error.message();
    }
    // No expected message begins like this, so an action that wrongly succeeds fails the
    // comparison of texts.
    return QStringLiteral("(no error)");
}

// PGPASSFILE is how libpq is told where passwords are; each case writes its own.
class PasswordFile {
public:
    // libpq ignores a file others can read, as made with the usual umask.
    explicit PasswordFile(const QByteArray &lines,
                          QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
        : m_path(m_folder.filePath(QStringLiteral("pgpass")))
    {
        // The file is closed, and so flushed, when the constructor returns, before a connection of
        // the test can look for it.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(lines);
            file.setPermissions(permissions);
        }
        qputenv("PGPASSFILE", QFile::encodeName(m_path));
    }
    // The variable belongs to the whole process and its former value is not put back, so only one
    // PasswordFile may live at a time, and it must outlive the connects that rely on it.
    ~PasswordFile() { qunsetenv("PGPASSFILE"); }
    const QString &path() const { return m_path; }

private:
    // Declared before m_path, whose initializer asks the folder for a path; the folder and the
    // file in it go away with this object.
    QTemporaryDir m_folder;
    QString m_path;
};

class PgConnectionTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, also for those derived from this fixture, so every
    // suite starts with a fresh clerk whose password is known.
    static void SetUpTestSuite()
    {
        db::PgConnection connection = owner();
        // PostgreSQL refuses to drop a role that still owns something, so no test may leave an
        // object owned by clerk behind.
        connection.exec(QStringLiteral("DROP ROLE IF EXISTS clerk"));
        // A role's password cannot be a bound value; the literal is the test's own.
        connection.exec(QStringLiteral("CREATE ROLE clerk LOGIN PASSWORD 'Right-Horse-7'"));
    }
};

struct ConnectCase {
    const char *name;
    // A function rather than a value, so that testServer() is asked when the case runs and not
    // while the list of cases is being built.
    std::function<db::ServerSettings()> settings;
    QByteArray passwords;  // the password file's lines
    db::PgError::Kind kind;
    QString message;       // the start of the message; {where} is "host <folder>, port <port>"
    QString alsoContains;  // the server's own words, where they say what is wrong
};

// GoogleTest finds this through the parameter's namespace and prints the case's name in reports,
// in place of the struct's raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const ConnectCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectFailures : public PgConnectionTest, public ::testing::WithParamInterface<ConnectCase> {
};

// Every refusal is one sentence naming the alias and where or who; none names a password.
TEST_P(ConnectFailures, SayWhereAndWhoAndNeverThePassword)
{
    const ConnectCase &c = GetParam();
    // Made before the connect, since libpq looks up PGPASSFILE while connecting.
    const PasswordFile passwords(c.passwords);
    const db::ServerSettings settings = c.settings();
    // Statement is expected by none of the cases, so a connect that throws nothing fails the check
    // of the kind as well.
    db::PgError::Kind kind = db::PgError::Kind::Statement;
    const QString message = messageOf([&] { db::PgConnection(alias, settings); }, &kind);
    // The host and port are the running server's, known only now, so the cases hold {where} as a
    // placeholder.
    const QString where = QStringLiteral("host %1, port %2").arg(settings.host, settings.port);
    const QString expected = QString(c.message).replace(QStringLiteral("{where}"), where);
    EXPECT_TRUE(message.startsWith(expected)) << message.toStdString() << "\nexpected: " << expected.toStdString();
    EXPECT_TRUE(message.contains(c.alsoContains)) << message.toStdString();
    EXPECT_EQ(int(kind), int(c.kind)) << message.toStdString();
    // Every password in the cases contains this word, so one check covers them all; a new case's
    // password must contain it too, or the check proves nothing for that case.
    EXPECT_FALSE(message.contains(QStringLiteral("Horse"))) << message.toStdString();
}

db::ServerSettings as(const QString &user)
{
    return testServer().settings(user);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores. A wrong password and an unknown role expect the same
// sentence because PostgreSQL does not tell a client which of the two it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailures,
    ::testing::Values(
        ConnectCase{"ServerDown",
                    [] {
                        db::ServerSettings s = as(QString());
                        s.port = QStringLiteral("5999");  // nothing listens there
                        return s;
                    },
                    {}, db::PgError::Kind::Unreachable,
                    QStringLiteral("Cannot reach the PostgreSQL server of alias 'layouts' at {where}: "), {}},
        ConnectCase{"WrongPassword", [] { return as(QStringLiteral("clerk")); }, "*:*:*:clerk:Wrong-Horse-1\n",
                    db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} refused user 'clerk': the "
                                   "password is wrong or there is no such user"),
                    {}},
        ConnectCase{"UnknownRole", [] { return as(QStringLiteral("ghost")); }, "*:*:*:*:Any-Horse-2\n",
                    db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} refused user 'ghost': the "
                                   "password is wrong or there is no such user"),
                    {}},
        ConnectCase{"NoPasswordAnywhere", [] { return as(QStringLiteral("clerk")); }, "", db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} asks for a password for user "
                                   "'clerk', and none was found; put it in ~/.pgpass"),
                    {}},
        ConnectCase{"UnknownDatabase",
                    [] {
                        db::ServerSettings s = as(QString());
                        s.dbname = QStringLiteral("报表库");
                        return s;
                    },
                    {}, db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} has no database '报表库'; the "
                                   "alias's dbname (or the user's name, when it gives none) must name a database "
                                   "there"),
                    {}},
        // The right password, a database that is not there: not taken for a wrong password.
        ConnectCase{"UnknownDatabaseAfterThePassword",
                    [] {
                        db::ServerSettings s = as(QStringLiteral("clerk"));
                        s.dbname = QStringLiteral("nosuchdb");
                        return s;
                    },
                    "*:*:*:clerk:Right-Horse-7\n", db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} has no database 'nosuchdb'"),
                    {}},
        // A dbname is a name, never a connection string that could bring other settings along.
        ConnectCase{"DatabaseNameIsNotAConnectionString",
                    [] {
                        db::ServerSettings s = as(QString());
                        // Were this text expanded as a connection string, the session would go to
                        // database postgres as clerk. The expected message quotes the whole text
                        // as the name of a missing database, which shows that it was not taken
                        // apart.
                        s.dbname = QStringLiteral("dbname=postgres user=clerk");
                        return s;
                    },
                    {}, db::PgError::Kind::Refused,
                    QStringLiteral("The PostgreSQL server of alias 'layouts' at {where} has no database 'dbname=postgres "
                                   "user=clerk'"),
                    {}},
        ConnectCase{"UnknownService",
                    [] {
                        // Starts from empty settings, not the test server's: libpq fails on
                        // looking the service up, before it contacts a host, which is why the
                        // message has no {where}.
                        db::ServerSettings s;
                        s.service = QStringLiteral("nosuch");
                        return s;
                    },
                    {}, db::PgError::Kind::BadSettings,
                    QStringLiteral("The connection settings of alias 'layouts' cannot be used: "),
                    QStringLiteral("service \"nosuch\" not found")}),
    [](const auto &info) { return std::string(info.param.name); });

// The watch's attempt, which never waits: where it lands among the hosts an alias lists, when
// it gives up, and which password it may use. A silent host (one that takes the connection and
// says nothing) is passed over after the attempt's time for a host, which the cases keep short.
struct AttemptCase {
    const char *name;
    const char *hosts;  // "silent", "refusing" and "server", in the alias's order
    QByteArray passwords;       // the password file's lines
    const char *user;           // empty: the superuser
    bool sessionKnowsPassword;  // the session took clerk's password earlier
    bool connects;
    const char *failureContains;
};

// Runs the event loop until `done`, for at most `bound` ms, which only ends a test that would
// otherwise wait for ever.
template <class Done>
bool waitFor(Done &&done, int bound)
{
    // A monotonic clock, so a change of the system time cannot shorten or stretch the bound.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < bound) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // Asked once more, so that a condition met during the last round still counts when the bound
    // has just passed.
    return done();
}

void PrintTo(const AttemptCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectAttempts : public PgConnectionTest, public ::testing::WithParamInterface<AttemptCase> {
};

TEST_P(ConnectAttempts, LandOnTheFirstHostThatAnswersAndNeverAsk)
{
    const AttemptCase &c = GetParam();
    const PasswordFile passwords(c.passwords);
    // SilentHost wants a tick counter to date its visits by. This test does not advance it, and
    // looks only at whether a visit has an end, not at the number.
    std::atomic<int> ticks{0};
    testsupport::SilentHost silent(ticks);
    silent.listen();
    testsupport::SilentHost refusing(ticks);  // never listens
    QStringList hosts;
    QStringList ports;
    // libpq pairs the first port with the first host and so on, so both lists grow together. For
    // "silent,server" the hosts become the loopback address and the socket folder, and the ports
    // the silent listener's and the server's. A host named silent twice is the same listener tried
    // twice.
    for (const QString &host : QString::fromUtf8(c.hosts).split(QLatin1Char(','))) {
        hosts.append(host == QStringLiteral("server") ? testServer().socketFolder() : QStringLiteral("127.0.0.1"));
        ports.append(QString::number(host == QStringLiteral("server") ? testServer().port()
                                     : host == QStringLiteral("silent") ? silent.port()
                                                                         : refusing.port()));
    }
    db::ServerSettings settings = as(QString::fromUtf8(c.user));
    settings.host = hosts.join(QLatin1Char(','));
    settings.port = ports.join(QLatin1Char(','));
    db::Credentials credentials;
    int asked = 0;
    // The prompt would give the right password, so an attempt that wrongly asked would connect and
    // look fine; the counter is what gives it away.
    credentials.setPrompt([&](const db::PasswordRequest &) {
        ++asked;
        return std::optional<db::PasswordAnswer>(db::PasswordAnswer{QStringLiteral("Right-Horse-7"), false});
    });
    if (c.sessionKnowsPassword) {
        // The password is filed under alias, host, port and user, with host and port being the
        // joined lists. This must therefore come after the settings are complete, or the attempt
        // would look under another key.
        credentials.accepted({alias, settings.host, settings.port, settings.user}, QStringLiteral("Right-Horse-7"), false);
    }

    // The time is for each host, so two silent hosts take about 600 ms before the server's turn,
    // far below the 30 seconds allowed below. The case with a silent host alone expects this 300
    // in its message.
    db::PgConnectAttempt attempt(alias, settings, &credentials, std::chrono::milliseconds(300));
    EXPECT_EQ(attempt.state(), db::PgConnectAttempt::State::Pending);
    ASSERT_TRUE(waitFor([&] { return attempt.state() != db::PgConnectAttempt::State::Pending; }, 30000));
    // Checked before the branch, so it holds for attempts that fail as well as for those that
    // connect.
    EXPECT_EQ(asked, 0);
    if (!c.connects) {
        EXPECT_EQ(attempt.state(), db::PgConnectAttempt::State::Failed);
        EXPECT_TRUE(attempt.failure().contains(QString::fromUtf8(c.failureContains))) << attempt.failure().toStdString();
        // A failed attempt has no session to hand over.
        EXPECT_EQ(attempt.take(), nullptr);
        return;
    }
    ASSERT_EQ(attempt.state(), db::PgConnectAttempt::State::Connected) << attempt.failure().toStdString();
    // Taking the session passes its ownership to the test, apart from the attempt.
    const std::unique_ptr<db::PgConnection> session = attempt.take();
    ASSERT_NE(session, nullptr);
    // The settings list several hosts, but the session must name the one it landed on.
    EXPECT_EQ(session->host(), testServer().socketFolder());
    // Settled as every session is.
    EXPECT_EQ(session->exec(QStringLiteral("SELECT current_setting('lock_timeout')")).text(0, 0),
              QStringLiteral("%1s").arg(db::PgConnection::defaultLockTimeoutMs / 1000));
    // The silent host was let go once the attempt went on.
    for (const testsupport::SilentHost::Visit &visit : silent.visits()) {
        // `visit` was read before the wait and does not change, so the lambda fetches the visits
        // anew each time. Letting go may reach the listener a little later than the attempt's
        // success, hence the wait of up to 5 seconds.
        EXPECT_TRUE(visit.leftAtTick.has_value() || waitFor([&] {
            const auto visits = silent.visits();
            return std::all_of(visits.begin(), visits.end(), [](const auto &v) { return v.leftAtTick.has_value(); });
        }, 5000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectAttempts,
    ::testing::Values(
        AttemptCase{"TheServerAlone", "server", {}, "", false, true, ""},
        AttemptCase{"ARefusingHostThenTheServer", "refusing,server", {}, "", false, true, ""},
        AttemptCase{"ASilentHostThenTheServer", "silent,server", {}, "", false, true, ""},
        AttemptCase{"TwoSilentHostsThenTheServer", "silent,silent,server", {}, "", false, true, ""},
        AttemptCase{"ASilentHostAlone", "silent", {}, "", false, false, "did not answer within 300 ms"},
        AttemptCase{"ThePasswordFile", "server", "*:*:*:clerk:Right-Horse-7\n", "clerk", false, true, ""},
        AttemptCase{"APasswordThisSessionTook", "server", {}, "clerk", true, true, ""},
        AttemptCase{"NoPasswordKnownIsNotAsked", "server", {}, "clerk", false, false, "password"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PgConnectionTest, APasswordFromLibpqsOwnFileLetsTheRoleIn)
{
    const PasswordFile passwords("*:*:*:clerk:Right-Horse-7\n");
    // No Credentials object is passed, so the password can come only from the file that libpq
    // reads itself.
    db::PgConnection clerk(alias, as(QStringLiteral("clerk")));
    EXPECT_EQ(clerk.user(), QStringLiteral("clerk"));
    EXPECT_EQ(clerk.host(), testServer().socketFolder());
    EXPECT_EQ(clerk.exec(QStringLiteral("SELECT current_user")).text(0, 0), QStringLiteral("clerk"));
}

// A password file others may read is one libpq reads nothing of: the question and the refusal
// name it with the command that fixes it. No keyring answers in this program (no session bus),
// so the question says the password lasts for this session, and it does.
TEST_F(PgConnectionTest, AnIgnoredPasswordFileAndNoKeyringAreSaid)
{
    const PasswordFile passwords("*:*:*:clerk:Right-Horse-7\n",
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // One arg() call fills both places marked %1 with the same path.
    const QString fix = QStringLiteral("the password file %1 is ignored because other users may read it; "
                                       "\"chmod 600 %1\" fixes that")
                            .arg(passwords.path());

    db::Credentials nobodyToAsk;
    // With no prompt set there is nobody to ask, so the connect fails, and the reason the file was
    // ignored must close the message.
    const QString refusal = messageOf([&] { db::PgConnection(alias, as(QStringLiteral("clerk")), &nobodyToAsk); });
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("; ") + fix)) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("asks for a password for user 'clerk', and none was found")))
        << refusal.toStdString();

    QList<db::PasswordRequest> asked;
    db::Credentials credentials;
    credentials.setPrompt([&](const db::PasswordRequest &request) {
        asked.append(request);
        return std::optional<db::PasswordAnswer>(db::PasswordAnswer{QStringLiteral("Right-Horse-7"), true});
    });
    db::PgConnection first(alias, as(QStringLiteral("clerk")), &credentials);
    // Uses the same Credentials as the first connect, which must supply the password already
    // given; a second question would make the count below 2.
    db::PgConnection second(alias, as(QStringLiteral("clerk")), &credentials);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).passFileProblem, fix);
    // The library's own words on the missing bus are for stderr, not for the box.
    EXPECT_EQ(asked.at(0).keyringProblem, QStringLiteral("no keyring service runs on this desktop"));
    EXPECT_EQ(second.exec(QStringLiteral("SELECT current_user")).text(0, 0), QStringLiteral("clerk"));
}

struct StatementCase {
    const char *name;
    // Does something to `victim` with the help of a second session, `other`.
    std::function<void(db::PgConnection &victim, db::PgConnection &other)> act;
    db::PgError::Kind kind;
    QString sqlState;
    QString message;  // its start; {where} as above
};

void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementFailures : public PgConnectionTest, public ::testing::WithParamInterface<StatementCase> {
};

TEST_P(StatementFailures, AreSortedAndNamed)
{
    const StatementCase &c = GetParam();
    // Both sessions are new for each case, so a timeout set on one, or its death, does not reach
    // the next case.
    db::PgConnection victim = owner();
    db::PgConnection other = owner();
    other.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS locked (id INTEGER PRIMARY KEY)"));
    // Row 1 is the one the lock case fights over and the duplicate key case collides with. ON
    // CONFLICT lets it remain from an earlier case.
    other.exec(QStringLiteral("INSERT INTO locked VALUES (1) ON CONFLICT DO NOTHING"));
    db::PgError::Kind kind = db::PgError::Kind::Refused;
    QString sqlState = QStringLiteral("(none)");
    const QString message = messageOf([&] {
        // messageOf passes on the message and the kind but not the SQLSTATE, so that is picked up
        // here and the same exception thrown on.
        try {
            c.act(victim, other);
        } catch (const db::PgError &error) {
            sqlState = error.sqlState();
            throw;
        }
    }, &kind);
    const QString where = QStringLiteral("host %1, port %2").arg(testServer().socketFolder()).arg(testServer().port());
    const QString expected = QString(c.message).replace(QStringLiteral("{where}"), where);
    EXPECT_TRUE(message.startsWith(expected)) << message.toStdString() << "\nexpected: " << expected.toStdString();
    EXPECT_EQ(int(kind), int(c.kind)) << message.toStdString();
    EXPECT_EQ(sqlState, c.sqlState) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementFailures,
    ::testing::Values(
        StatementCase{"LockHeldByAnotherWorkstation",
                      [](db::PgConnection &victim, db::PgConnection &other) {
                          // FOR UPDATE holds the row only until its transaction ends; outside one,
                          // the lock would be gone before the victim's update. When that update
                          // throws, unwinding destroys `holding`, which rolls back and frees the
                          // row.
                          db::PgTransaction holding(other);
                          other.exec(QStringLiteral("SELECT id FROM locked WHERE id = $1 FOR UPDATE"), {1});
                          // 200 ms is what the expected message gives as 0.2 seconds.
                          victim.setLockTimeout(200);
                          // Changes no value, yet an UPDATE needs the row's lock, so it has to
                          // wait.
                          victim.exec(QStringLiteral("UPDATE locked SET id = id WHERE id = $1"), {1});
                      },
                      db::PgError::Kind::LockTimeout, QStringLiteral("55P03"),
                      QStringLiteral("Cannot run \"UPDATE locked SET id = id WHERE id = $1\" on alias 'layouts': "
                                     "another workstation holds a lock on the data, and after waiting 0.2 seconds "
                                     "for it this one gave up; try again when the other has finished")},
        StatementCase{"StatementTimeout",
                      [](db::PgConnection &victim, db::PgConnection &) {
                          victim.exec(QStringLiteral("SET statement_timeout = 50"));
                          victim.exec(QStringLiteral("SELECT pg_sleep(10)"));
                      },
                      db::PgError::Kind::Cancelled, QStringLiteral("57014"),
                      QStringLiteral("Cannot run \"SELECT pg_sleep(10)\" on alias 'layouts': the server cancelled "
                                     "the statement (canceling statement due to statement timeout)")},
        StatementCase{"SessionEndedByTheServer",
                      [](db::PgConnection &victim, db::PgConnection &other) {
                          // Read while the session still lives, since the victim cannot be asked
                          // afterwards.
                          const QString pid = victim.exec(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
                          // The second argument makes the server wait up to 5000 ms for the
                          // process to be gone. Without it the victim's next statement could still
                          // be answered.
                          other.exec(QStringLiteral("SELECT pg_terminate_backend($1::integer, 5000)"), {pid});
                          victim.exec(QStringLiteral("SELECT 1"));
                      },
                      db::PgError::Kind::ConnectionLost, QString(),
                      QStringLiteral("Cannot run \"SELECT 1\" on alias 'layouts': the connection to the PostgreSQL "
                                     "server at {where} was lost (")},
        StatementCase{"DuplicateKey",
                      [](db::PgConnection &victim, db::PgConnection &) {
                          // The constraint in the expected message, locked_pkey, has the name
                          // PostgreSQL gives the primary key of table locked by default.
                          victim.exec(QStringLiteral("INSERT INTO locked VALUES ($1)"), {1});
                      },
                      db::PgError::Kind::Statement, QStringLiteral("23505"),
                      QStringLiteral("Cannot run \"INSERT INTO locked VALUES ($1)\" on alias 'layouts': duplicate "
                                     "key value violates unique constraint \"locked_pkey\"")},
        StatementCase{"CommitAfterAFailedStatement",
                      [](db::PgConnection &victim, db::PgConnection &) {
                          db::PgTransaction transaction(victim);
                          try {
                              // The division fails and puts the transaction into its aborted
                              // state; the error is swallowed so that the commit is reached.
                              victim.exec(QStringLiteral("SELECT 1/0"));
                          } catch (const db::PgError &) {
                          }
                          // PostgreSQL answers COMMIT in an aborted transaction with a plain
                          // ROLLBACK and no error. The failure has to be noticed on the client's
                          // side, so the case expects no SQLSTATE.
                          transaction.commit();
                      },
                      db::PgError::Kind::Statement, QString(),
                      QStringLiteral("Cannot commit on alias 'layouts': an earlier statement of the transaction "
                                     "failed, so the server rolled it back")}),
    [](const auto &info) { return std::string(info.param.name); });

// Values travel bound and names quoted: text that looks like SQL stays text, odd names stay
// names, and each type comes back as it went.
TEST_F(PgConnectionTest, BindsEveryValueAndQuotesEveryName)
{
    db::PgConnection connection = owner();
    // A space, quotes and a non-ASCII letter in one name: the inner quotes are doubled and the
    // whole is put in quotes, as the comparison below spells out.
    const QString table = connection.quoteIdentifier(QStringLiteral("表 \"x\""));
    const QString column = connection.quoteIdentifier(QStringLiteral("内容"));
    EXPECT_EQ(table, QStringLiteral("\"表 \"\"x\"\"\""));
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    connection.exec(QStringLiteral("CREATE TABLE %1 (%2 TEXT, flag BOOLEAN, n BIGINT, r DOUBLE PRECISION, b BYTEA)")
                        .arg(table, column));
    // Pasted into a statement, the quote would close the literal and the rest would drop this very
    // table; bound, it is stored and must be read back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE %1; --").arg(table);
    // The length is given because the bytes include a NUL, at which a plain C string would end.
    const QByteArray bytes("a\0b\xff", 4);
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES ($1, $2, $3, $4, $5)").arg(table);
    // The integer is 2 to the 40th, too large for 32 bits, so a narrowing on the way would show.
    EXPECT_EQ(connection.exec(insert, {hostile, true, qint64(1) << 40, 2.5, bytes}).affectedRows(), 1);
    connection.prepare(QStringLiteral("add"), insert);
    EXPECT_EQ(connection.execPrepared(QStringLiteral("add"), {QVariant(), false, -7, 0.1, QByteArray()}).affectedRows(), 1);
    // A text the client library would send only up to a NUL character is refused, never cut.
    const QVariantList withNul{QStringLiteral("kept"), false, QStringLiteral("1") + QChar(0) + QStringLiteral("2")};
    const QString three = QStringLiteral("INSERT INTO %1 (%2, flag, n) VALUES ($1, $2, $3)").arg(table, column);
    connection.prepare(QStringLiteral("three"), three);
    // Plain and prepared execution are separate calls, and both must refuse the value. Only the
    // third one has the NUL, and the message counts from 1 as the placeholders do, hence $3.
    for (const bool prepared : {false, true}) {
        try {
            prepared ? connection.execPrepared(QStringLiteral("three"), withNul) : connection.exec(three, withNul);
            ADD_FAILURE() << "a value with a NUL character was sent";
        } catch (const db::PgError &error) {
            EXPECT_EQ(error.kind(), db::PgError::Kind::Statement);
            EXPECT_TRUE(error.message().endsWith(QStringLiteral("on alias '%1': value $3 holds a NUL character, which "
                                                                "the PostgreSQL server cannot keep in text")
                                                     .arg(connection.alias())))
                << error.message().toStdString();
        }
    }

    const db::PgResult rows =
        connection.exec(QStringLiteral("SELECT %1, flag, n, r, b FROM %2 ORDER BY n DESC").arg(column, table));
    // Two rows also mean that neither refused insert stored anything. The sort puts the row with
    // the large number first and the one with -7 second.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.columnName(0), QStringLiteral("内容"));
    EXPECT_EQ(rows.value(0, 0), QVariant(hostile));
    EXPECT_EQ(rows.value(0, 1), QVariant(true));
    EXPECT_EQ(rows.value(0, 2), QVariant(qlonglong(1) << 40));
    EXPECT_EQ(rows.value(0, 3), QVariant(2.5));
    EXPECT_EQ(rows.value(0, 4), QVariant(bytes));
    // The unset QVariant went in as NULL and must come back as an invalid one, not as empty text.
    EXPECT_FALSE(rows.value(1, 0).isValid());
    EXPECT_EQ(rows.value(1, 1), QVariant(false));
    EXPECT_EQ(rows.value(1, 2), QVariant(qlonglong(-7)));
    // Unlike 2.5, 0.1 has no exact binary form, so it compares equal only if enough digits travel
    // both ways.
    EXPECT_EQ(rows.value(1, 3), QVariant(0.1));
    EXPECT_EQ(rows.value(1, 4), QVariant(QByteArray()));
}

TEST_F(PgConnectionTest, ATransactionLeftUncommittedIsRolledBack)
{
    db::PgConnection connection = owner();
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (v TEXT)"));
    // The table stays on the server between runs, and a row committed by an earlier run would
    // spoil the count.
    connection.exec(QStringLiteral("TRUNCATE kept"));
    {
        // The block ends without a commit, so the destructor has to roll back; the next block then
        // needs the same connection ready for a new transaction.
        db::PgTransaction transaction(connection);
        connection.exec(QStringLiteral("INSERT INTO kept VALUES ($1)"), {QStringLiteral("dropped")});
    }
    {
        db::PgTransaction transaction(connection);
        connection.exec(QStringLiteral("INSERT INTO kept VALUES ($1)"), {QStringLiteral("committed")});
        transaction.commit();
    }
    // Read through a second session, which sees only what was really committed.
    db::PgConnection other = owner();
    const db::PgResult rows = other.exec(QStringLiteral("SELECT v FROM kept"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(0, 0), QStringLiteral("committed"));
}

} // namespace
