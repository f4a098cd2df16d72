/*
 * Runs the command-line program at REPORTPAD_DB_TOOL as a child process and checks its exit code,
 * its two output streams and the files or server tables it leaves behind. The fixture gives every
 * test an empty temporary home, and the configuration and database paths are derived from it, so
 * state passes from one run to the next only through files there or through a server database.
 * Tests often call the tool several times in sequence, changing rows or files in between to see
 * what the next call keeps. Failures that need only arguments and a starting configuration are
 * table-driven at the end.
 */
#include "TableFixture.h"

#include "DriverRegistry.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What one run left behind. An exitCode of -1 stands for a process that did not exit normally, so
// a crash matches neither the 0 nor the 1 that the tests expect.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool with a home of the test's own and no configuration variables of the caller's.
class Tool : public ::testing::Test {
protected:
    // Starts the tool, waits for its end and returns both streams decoded as UTF-8. Without a
    // workingFolder the tool runs in the temporary home, so a relative path among the arguments is
    // taken from there.
    ToolRun run(const QStringList &arguments, const QString &workingFolder = QString())
    {
        QProcess process;
        // The caller's environment is copied and then adjusted, not replaced, so things like
        // library search paths still reach the child. The XDG variables are removed because, when
        // set, they take precedence over the folders under HOME, and the tool would then read and
        // write the caller's own files.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.remove(QStringLiteral("REPORTPAD_DB_CONFIG"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingFolder.isEmpty() ? home.path() : workingFolder);
        process.start(QStringLiteral(REPORTPAD_DB_TOOL), arguments);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one. After a timeout of 60 seconds the test is marked failed but goes on; the
        // destructor of QProcess kills a child that is still running.
        EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        ToolRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString configPath() const { return home.filePath(QStringLiteral(".config/reportpad/databases.ini")); }
    // The file that init makes when no alias exists yet. Nothing in the fixture creates it, so its
    // absence shows that a command made no database.
    QString databasePath() const { return home.filePath(QStringLiteral(".local/share/reportpad/报表.sqlite")); }

    // SHA-256 of the file's bytes, or an empty array when it cannot be opened. Two digests of an
    // absent file are therefore equal, while an empty file still has a 32-byte digest, so
    // comparing before and after also notices a file that was created.
    QByteArray digest(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return QByteArray();
        }
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Counts through a connection of its own that lasts only for this call, so the test holds no
    // open connection when it next runs the tool.
    int rowCount()
    {
        db::SqliteConnection connection(databasePath(), db::SqliteConnection::Mode::Existing);
        return connection.queryText(QStringLiteral("SELECT count(*) FROM item")).toInt();
    }

    // Made anew for each test, since googletest constructs a fixture object per test, and deleted
    // with its contents when that object goes.
    QTemporaryDir home;
};

// The help names every driver an alias may name, with the keys it takes in the order a file
// shows them, so a driver added to the registry is announced without touching the tool.
TEST_F(Tool, HelpListsEveryRegisteredDriverWithItsKeys)
{
    const ToolRun help = run({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    // The newlines at both ends pin the whole line: an added, missing or reordered key fails here.
    // The loop below checks only the start of each driver's line, which is all it can know of a
    // driver added later.
    EXPECT_TRUE(help.out.contains(QStringLiteral("\n  sqlite: path\n"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("\n  postgresql: host, port, dbname, user, sslmode, service, target_session_attrs, schema\n")))
        << help.out.toStdString();
    for (const db::DatabaseDriver *driver : db::DriverRegistry::drivers()) {
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  %1: ").arg(driver->name()))) << driver->name().toStdString();
    }
}

TEST_F(Tool, InitCreatesTheDatabaseAndTheAliasThatTablesOpen)
{
    // The home is still empty here, so this run has to create the folders, the configuration and
    // the database.
    const ToolRun first = run({QStringLiteral("init")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(databasePath())) << first.out.toStdString();
    EXPECT_EQ(rowCount(), int(LayoutTable::sampleRows().size()));

    // From here the test goes the way a window does: the configuration the tool wrote is read by a
    // Session, and a table is opened by alias and not by path. This catches a file that exists but
    // that the library cannot use.
    db::Session session(configPath());
    EXPECT_EQ(session.config().resolve(LayoutTable::alias()).setting(QStringLiteral("path")), databasePath());
    TTable table;
    table.setSession(&session);
    table.setDatabaseName(LayoutTable::alias());
    table.setTableName(LayoutTable::tableName());
    table.open();
    table.last();
    // Relies on the sample rows being listed in the order the table shows them, and on the last
    // one having content, as it is dereferenced.
    EXPECT_EQ(table.fieldByName(QStringLiteral("内容"))->asString(), *LayoutTable::sampleRows().back().content);
}

TEST_F(Tool, ASecondInitChangesNothing)
{
    ASSERT_EQ(run({QStringLiteral("init")}).exitCode, 0);
    // Both digests are taken after the first run and compared after the second, so even a rewrite
    // that left the same rows but different bytes would fail.
    const QByteArray config = digest(configPath());
    const QByteArray data = digest(databasePath());
    const ToolRun second = run({QStringLiteral("init")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(QStringLiteral("already defined"))) << second.out.toStdString();
    EXPECT_EQ(digest(configPath()), config);
    EXPECT_EQ(digest(databasePath()), data);
}

TEST_F(Tool, InitNeverOverwritesAnExistingDatabaseItOnlyRegistersIt)
{
    ASSERT_EQ(run({QStringLiteral("init")}).exitCode, 0);
    {
        // Leaves one row as a mark: if init made the database again, the count would be back at
        // the number of sample rows. The inner scope ends the connection before the tool runs.
        db::SqliteConnection connection(databasePath(), db::SqliteConnection::Mode::Existing);
        connection.exec(QStringLiteral("DELETE FROM item WHERE ID > 1"));
    }
    // Without the configuration the alias is unknown again, so init cannot stop at "already
    // defined" and has to deal with the database file it finds.
    ASSERT_TRUE(QFile::remove(configPath()));
    const ToolRun again = run({QStringLiteral("init")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(db::AliasConfig::fromFile(configPath()).resolve(LayoutTable::alias()).setting(QStringLiteral("path")), databasePath());
}

TEST_F(Tool, SetAddsAndChangesAliasesKeepingTheRestOfTheFile)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
    {
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A comment and a foreign alias, as a user might have typed them. Both must keep their
        // place at the top of the file, with only the path of the alias changed.
        file.write("# my aliases\n[old]\npath=/data/old.sqlite\n");
    }
    // The relative path is stored absolute, resolved against the working folder: sub/a.sqlite
    // becomes that path under the home. The file need not exist for set to succeed.
    const ToolRun added = run({QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("sub/a.sqlite")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const ToolRun changed = run({QStringLiteral("set"), QStringLiteral("old"), QStringLiteral("/data/new.sqlite")});
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();

    const ToolRun listed = run({QStringLiteral("list")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.out.contains(QStringLiteral("报表\t") + home.filePath(QStringLiteral("sub/a.sqlite"))))
        << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("old\t/data/new.sqlite"))) << listed.out.toStdString();
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the start is compared, because the section added for the other alias follows it.
    EXPECT_TRUE(file.readAll().startsWith("# my aliases\n[old]\npath=/data/new.sqlite\n"));
}

TEST_F(Tool, SetNamesAServerAndListShowsIt)
{
    // The key PORT is given in capitals on purpose: it is accepted and comes back as port, in the
    // output of set as well as in that of list.
    const ToolRun set = run({QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                             QStringLiteral("host=db1.example.org"), QStringLiteral("PORT=5433"),
                             QStringLiteral("dbname=layouts"), QStringLiteral("user=clerk")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const QString settings = QStringLiteral("host=db1.example.org port=5433 dbname=layouts user=clerk");
    EXPECT_EQ(set.out,
              QStringLiteral("Alias '报表' now names the PostgreSQL database %1 (in %2).\n").arg(settings, configPath()));

    const ToolRun listed = run({QStringLiteral("list")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, QStringLiteral("报表\tpostgresql ") + settings + QLatin1Char('\n'));

    // And back to a file: the section holds the path alone again.
    ASSERT_EQ(run({QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("/data/报表.sqlite")}).exitCode, 0);
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so a host, port, dbname or user left over from the server
    // settings would show.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("[报表]\ndriver=sqlite\npath=/data/报表.sqlite\n"));
}

// On a server alias init makes the layout table there, once: a table that exists is left as it
// is, rows and all, and no file is made.
TEST_F(Tool, InitOnAServerAliasMakesTheTableWhenMissingAndNeverOverwritesIt)
{
    testsupport::ServerLayoutDatabase database(testServer());
    // The helper's database comes with the layout table, so it is dropped first to give init
    // something to create.
    database.exec(QStringLiteral("DROP TABLE item"));
    const db::ServerSettings settings = database.settings();
    ASSERT_EQ(run({QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                   QStringLiteral("host=") + settings.host, QStringLiteral("port=") + settings.port,
                   QStringLiteral("dbname=") + settings.dbname, QStringLiteral("user=") + settings.user})
                  .exitCode,
              0);
    // The expected messages are built from the same description of the settings, since host and
    // port depend on where the test server runs.
    const QString target = settings.describe();

    const ToolRun first = run({QStringLiteral("init")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringLiteral("Created table item with %1 sample rows in the PostgreSQL database %2 of alias "
                                        "'报表'. Every change to it, by any program, shows in open windows within a "
                                        "second.\n")
                             .arg(LayoutTable::sampleRows().size())
                             .arg(target));
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt(),
              int(LayoutTable::sampleRows().size()));
    EXPECT_FALSE(QFileInfo::exists(databasePath()));

    // One row is left as a mark again: a table made anew would hold all the sample rows, not 1.
    database.exec(QStringLiteral("DELETE FROM item WHERE \"ID\" > 1"));
    const ToolRun second = run({QStringLiteral("init")});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, QStringLiteral("Alias '报表' names the PostgreSQL database %1, which has table item already; "
                                         "nothing was changed.\n")
                              .arg(target));
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt(), 1);

    // A server that is not there: a clear failure naming the alias, nothing made.
    QTemporaryDir nowhere;
    // The PostgreSQL client library takes a host that begins with a slash as the folder of a Unix
    // socket. An empty folder has no socket, so the connection fails without any network being
    // involved. The set itself succeeds, as it does not need the server to be there.
    ASSERT_EQ(run({QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                   QStringLiteral("host=") + nowhere.path()})
                  .exitCode,
              0);
    const ToolRun down = run({QStringLiteral("init")});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_TRUE(down.err.contains(QStringLiteral("Cannot reach the PostgreSQL server of alias '报表' at host %1")
                                      .arg(nowhere.path())))
        << down.err.toStdString();
}

// An alias may name the schema its table is in: set takes it, list shows it, and init makes the
// table there, whatever the role's search_path puts first; a schema that is not there is named.
TEST_F(Tool, ASchemaIsSetListedAndInitMakesTheTableInIt)
{
    testsupport::ServerLayoutDatabase database(testServer());
    database.exec(QStringLiteral("DROP TABLE item"));
    // Quoted, because PostgreSQL folds unquoted names to lower case; the capital S shows that the
    // alias setting is used exactly as written.
    database.exec(QStringLiteral("CREATE SCHEMA \"Sales\""));
    // A schema named after the user, first on the default search_path.
    database.exec(QStringLiteral("CREATE SCHEMA %1").arg(testServer().superuser()));
    const db::ServerSettings settings = database.settings();
    const QStringList server{QStringLiteral("driver=postgresql"), QStringLiteral("host=") + settings.host,
                             QStringLiteral("port=") + settings.port, QStringLiteral("dbname=") + settings.dbname,
                             QStringLiteral("user=") + settings.user};
    ASSERT_EQ(run(QStringList{QStringLiteral("set"), QStringLiteral("报表")} + server + QStringList{QStringLiteral("schema=Sales")})
                  .exitCode,
              0);
    const ToolRun listed = run({QStringLiteral("list")});
    EXPECT_EQ(listed.out, QStringLiteral("报表\tpostgresql %1 schema=Sales\n").arg(settings.describe()));

    const ToolRun init = run({QStringLiteral("init")});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM \"Sales\".item")).value(0).value(0).toInt(),
              int(LayoutTable::sampleRows().size()));
    // pg_class lists the tables of all schemas in the database, so a count of 1 means that no
    // second item was made outside Sales.
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'item'")).value(0).value(0).toInt(), 1);

    // Without a schema the table is public's, not the user's schema's.
    ASSERT_EQ(run(QStringList{QStringLiteral("set"), QStringLiteral("报表")} + server).exitCode, 0);
    // The alias no longer names a schema, and the table in Sales must not count as the one it has
    // already: init still makes a new one in public.
    ASSERT_EQ(run({QStringLiteral("init")}).exitCode, 0);
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM public.item")).value(0).value(0).toInt(),
              int(LayoutTable::sampleRows().size()));

    // The set is accepted although the schema does not exist; it is init, which connects, that
    // reports it.
    ASSERT_EQ(run(QStringList{QStringLiteral("set"), QStringLiteral("报表")} + server + QStringList{QStringLiteral("schema=nowhere")})
                  .exitCode,
              0);
    const ToolRun missing = run({QStringLiteral("init")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("reportpad-db: Schema 'nowhere' does not exist in the PostgreSQL database %1 "
                                          "schema=nowhere of alias '报表'; create it on the server first, or name "
                                          "another with schema=\n")
                               .arg(settings.describe()));
}

// Names and paths come from a file anyone may have written: the terminal gets them escaped,
// one alias to a line.
TEST_F(Tool, ListShowsControlCharactersEscaped)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The alias holds an ESC sequence that clears a terminal, the path a BEL and U+202E, which
    // reverses the text direction. The literal is split after \x07 because a hex escape takes
    // every hex digit that follows, and the b of the file name is one.
    file.write("[\xe6\x8a\xa5\x1b[2J\xe8\xa1\xa8]\npath=/nowhere/a\x07" "b\xe2\x80\xae.sqlite\n");
    // Closed before the run, so that the buffered bytes are in the file when the tool reads it.
    file.close();
    const ToolRun result = run({QStringLiteral("list")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("报\\x1b[2J表\t/nowhere/a\\x07b\\u{202e}.sqlite  (file missing)\n"));
}

// A named pipe where the configuration should be: the tool says so and ends, instead of
// waiting for a writer that never comes (run() gives up after a bounded wait and fails).
TEST_F(Tool, AConfigurationThatIsAPipeIsRefusedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
    // Opening a pipe for reading normally blocks until some process opens it for writing, and here
    // none does. A tool that simply opened its configuration would hang until the timeout in
    // run().
    ASSERT_EQ(::mkfifo(QFile::encodeName(configPath()).constData(), 0600), 0);
    for (const QString &command : {QStringLiteral("list"), QStringLiteral("init")}) {
        const ToolRun result = run({command});
        EXPECT_EQ(result.exitCode, 1) << command.toStdString();
        EXPECT_EQ(result.err, QStringLiteral("reportpad-db: The alias configuration file %1 is not a regular file (it "
                                             "is a named pipe, a device or a socket); it is read only from a plain "
                                             "file\n")
                                  .arg(configPath()));
    }
}

// One failing call. The error is the complete text expected on the error stream, with {config}
// where the path of the configuration belongs, because the temporary home is not known until the
// test runs.
struct FailureCase {
    const char *name;
    QStringList arguments;
    QByteArray config;  // written first when not empty
    QString error;
};

// Lets googletest print the case by name in its messages; it finds this function by the type of
// its argument, so it has to stay in the namespace of FailureCase.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToolFailures : public Tool, public ::testing::WithParamInterface<FailureCase> {
};

TEST_P(ToolFailures, ExitWithOneAndAClearMessage)
{
    const FailureCase &c = GetParam();
    if (!c.config.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.config);
    }
    // Where a case writes no configuration this digest is empty, and the comparison after the run
    // then requires that the tool has not created the file.
    const QByteArray before = digest(configPath());
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    // The message is copied first because replace() changes the string in place and the case is
    // const.
    EXPECT_EQ(result.err, QString(c.error).replace(QStringLiteral("{config}"), configPath())) << result.out.toStdString();
    EXPECT_EQ(digest(configPath()), before);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFailures,
    ::testing::Values(
        FailureCase{"NoCommand", {}, {}, QStringLiteral("reportpad-db: no command given; see reportpad-db --help\n")},
        FailureCase{"UnknownCommand", {QStringLiteral("create")}, {},
                    QStringLiteral("reportpad-db: unknown command 'create'; see reportpad-db --help\n")},
        FailureCase{"SetWithoutPath", {QStringLiteral("set"), QStringLiteral("x")}, {},
                    QStringLiteral("reportpad-db: wrong number of arguments for 'set'; see reportpad-db --help\n")},
        // The password is not repeated, and nothing is written.
        FailureCase{"SetWithAPassword",
                    {QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                     QStringLiteral("host=db1"), QStringLiteral("password=Hunter2")},
                    {},
                    QStringLiteral("reportpad-db: a password is not accepted: no password is kept in the alias "
                                   "configuration; put it in ~/.pgpass (or the file PGPASSFILE names), where the "
                                   "PostgreSQL client library finds it\n")},
        FailureCase{"SetWithAnUnknownSetting",
                    {QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                     QStringLiteral("socket=/run")},
                    {},
                    QStringLiteral("reportpad-db: unknown setting 'socket'; the settings of a postgresql alias are "
                                   "driver, host, port, dbname, user, sslmode, service, target_session_attrs, schema\n")},
        FailureCase{"SetWithABadPort",
                    {QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=postgresql"),
                     QStringLiteral("port=abc")},
                    {},
                    QStringLiteral("reportpad-db: Cannot set alias '报表' in {config}: the port 'abc' of alias '报表' "
                                   "is not a number from 1 to 65535\n")},
        FailureCase{"SetASqliteDriverWithSettings",
                    {QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("driver=sqlite"),
                     QStringLiteral("path=x")},
                    {},
                    QStringLiteral("reportpad-db: driver 'sqlite' cannot be set with settings; a sqlite alias is set "
                                   "with: reportpad-db set ALIAS PATH\n")},
        FailureCase{"InitOverABrokenConfiguration", {QStringLiteral("init")}, "[a]\npath=x\nnonsense\n",
                    QStringLiteral("reportpad-db: {config}, line 3: the line is malformed; expected [alias], key=value or a comment\n")},
        FailureCase{"SetOverABrokenConfiguration", {QStringLiteral("set"), QStringLiteral("报表"), QStringLiteral("/x")},
                    "[a]\n", QStringLiteral("reportpad-db: {config}, line 1: alias 'a' has no path\n")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
