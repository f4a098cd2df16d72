// What only a table on a server has: a server that is down, a user it refuses, a session it
// drops, a lock another workstation holds, rights, and the server's own column types. What
// both drivers share is tested over both in CursorTest, EditTest and OpenTest.

#include "TableFixture.h"

#include "AliasConfig.h"
#include "PgConnection.h"
#include "SqliteShell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// An alias configuration of the test's own naming `settings`, and a table over it.
struct ServerAlias {
    explicit ServerAlias(const db::ServerSettings &settings)
    {
        db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(folder.filePath(QStringLiteral("databases.ini")));
        config.setDriverAlias(LayoutTable::alias(), QStringLiteral("postgresql"), settings.given());
        config.save();
        session = std::make_unique<db::Session>(config.filePath());
    }
    std::unique_ptr<TTable> table()
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(QStringLiteral("Table2"));
        table->setSession(session.get());
        table->setDatabaseName(LayoutTable::alias());
        table->setTableName(LayoutTable::tableName());
        return table;
    }
    QTemporaryDir folder;
    std::unique_ptr<db::Session> session;
};

TEST(ServerOpen, AServerThatIsDownIsNamedByAliasHostAndPort)
{
    QTemporaryDir nowhere;  // a socket folder no server listens in
    db::ServerSettings settings = testServer().settings();
    settings.host = nowhere.path();
    ServerAlias alias(settings);
    auto table = alias.table();
    const QString error = errorOf([&] { table->open(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Table2: Cannot reach the PostgreSQL server of alias '报表' at host %1, "
                                                "port 5432: ")
                                     .arg(nowhere.path())))
        << error.toStdString();
    EXPECT_FALSE(table->active());
}

TEST(ServerOpen, AWrongPasswordNamesTheUserAndNeverThePassword)
{
    testsupport::ServerLayoutDatabase database(testServer());
    database.exec(QStringLiteral("DROP ROLE IF EXISTS typist"));
    database.exec(QStringLiteral("CREATE ROLE typist LOGIN PASSWORD 'Right-Horse-7'"));
    db::ServerSettings settings = database.settings();
    settings.user = QStringLiteral("typist");
    ServerAlias alias(settings);
    qputenv("PGPASSWORD", "Wrong-Horse-8");
    auto table = alias.table();
    const QString error = errorOf([&] { table->open(); });
    qunsetenv("PGPASSWORD");
    EXPECT_TRUE(error.startsWith(QStringLiteral("Table2: The PostgreSQL server of alias '报表' at host %1, port 5432 "
                                                "refused user 'typist'")
                                     .arg(testServer().socketFolder())))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Horse")));
}

struct ShapeCase {
    const char *name;
    const char *sql;       // statements (split at ';') run before opening the table item
    const char *message;   // {where} is the database's description
};

void PrintTo(const ShapeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ServerShapes, ATableThisProgramCannotUseIsRefusedByName)
{
    const ShapeCase &c = GetParam();
    TableFixture fixture(Driver::Postgres);
    for (const QString &statement : QString::fromUtf8(c.sql).split(u';')) {
        fixture.exec(statement);
    }
    auto table = fixture.table();
    const QString where = QStringLiteral("the database of alias '报表' on the PostgreSQL server (host=%1 port=5432 "
                                         "dbname=%2 user=reportpad)")
                              .arg(testServer().socketFolder(), fixture.server->databaseName());
    EXPECT_EQ(errorOf([&] { table->open(); }), QString::fromUtf8(c.message).replace(QStringLiteral("{where}"), where));
    EXPECT_FALSE(table->active());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerShapes,
    ::testing::Values(
        ShapeCase{"Missing", "DROP TABLE item", "Table2: table 'item' does not exist in {where}"},
        ShapeCase{"View", "ALTER TABLE item RENAME TO base; CREATE VIEW item AS SELECT * FROM base",
                  "Table2: 'item' in {where} is a view; this program edits a table"},
        ShapeCase{"NoKey", "ALTER TABLE item DROP CONSTRAINT item_pkey",
                  "Table2: table 'item' in {where} has no single integer primary key, so this program cannot tell "
                  "its rows apart"},
        ShapeCase{"TextKey", "DROP TABLE item; CREATE TABLE item (name TEXT PRIMARY KEY)",
                  "Table2: table 'item' in {where} has no single integer primary key, so this program cannot tell "
                  "its rows apart"}),
    [](const auto &info) { return std::string(info.param.name); });

// A server keeps tables whose names differ only in case apart: each name opens its own table,
// whichever of the two was made first.
TEST(ServerOpen, TheTableNamedExactlyIsChosenOverOneDifferingOnlyInCase)
{
    for (const QStringList &made : {QStringList{QStringLiteral("item"), QStringLiteral("Item")},
                                    QStringList{QStringLiteral("Item"), QStringLiteral("item")}}) {
        SCOPED_TRACE(made.join(QStringLiteral(" before ")).toStdString());
        TableFixture fixture(Driver::Postgres);
        fixture.exec(QStringLiteral("DROP TABLE item"));
        for (const QString &name : made) {
            fixture.exec(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"项目\" VARCHAR(50))").arg(name));
            fixture.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, ?)").arg(name), {name});
        }
        for (const QString &name : made) {
            auto table = fixture.table();
            table->setTableName(name);
            table->open();
            EXPECT_EQ(field(*table, "项目").asString(), name);
        }
    }
}

// The server's types: integers of every width, character types with and without a limit and
// booleans are fields; anything else is shown as the server writes it and never written; a key
// the server does not number is numbered by the insert.
TEST(ServerTypes, MapToFieldKindsAndTheRestIsReadOnly)
{
    TableFixture fixture(Driver::Postgres);
    fixture.exec(QStringLiteral(
        "CREATE TABLE typed (k BIGINT PRIMARY KEY, s SMALLINT, b BIGINT, t TEXT, c CHAR(3), v VARCHAR(7), "
        "f BOOLEAN, n NUMERIC(6, 2), d DATE, g INTEGER GENERATED ALWAYS AS (s * 2) STORED)"));
    fixture.exec(QStringLiteral("INSERT INTO typed VALUES (5, 3, 9000000000, 'long', 'ab', 'x', TRUE, 1.5, "
                                "'2024-02-29')"));
    auto table = fixture.table(QStringLiteral("Typed"));
    table->setTableName(QStringLiteral("TYPED"));  // found whatever the case
    table->open();
    struct Expected {
        const char *name;
        FieldKind kind;
        int size;
        bool readOnly;
        const char *text;
    };
    const Expected expected[] = {{"k", FieldKind::AutoInc, 0, true, "5"},   {"s", FieldKind::Integer, 0, false, "3"},
                                 {"b", FieldKind::Integer, 0, false, "9000000000"},
                                 {"t", FieldKind::String, 0, false, "long"}, {"c", FieldKind::String, 3, false, "ab "},
                                 {"v", FieldKind::String, 7, false, "x"},    {"f", FieldKind::Boolean, 0, false, "True"},
                                 {"n", FieldKind::Other, 0, true, "1.50"},   {"d", FieldKind::Other, 0, true, "2024-02-29"},
                                 {"g", FieldKind::Integer, 0, true, "6"}};
    ASSERT_EQ(table->fields().size(), 10);
    for (int i = 0; i < 10; ++i) {
        const TField *f = table->fields().at(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f->fieldName(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(f->kind(), expected[i].kind);
        EXPECT_EQ(f->size(), expected[i].size);
        EXPECT_EQ(f->readOnly(), expected[i].readOnly);
        EXPECT_EQ(f->displayText(), QString::fromUtf8(expected[i].text));
    }

    table->edit();
    table->fieldByName(QStringLiteral("s"))->setText(QStringLiteral("4"));
    table->post();
    table->append();
    table->fieldByName(QStringLiteral("t"))->setText(QStringLiteral("new"));
    table->post();
    EXPECT_EQ(table->currentKey(), qint64(6));
    EXPECT_EQ(fixture.query(QStringLiteral("SELECT k, s, g, n::text FROM typed ORDER BY k")),
              (QList<QVariantList>{{5LL, 4LL, 8LL, QStringLiteral("1.50")}, {6LL, QVariant(), QVariant(), QVariant()}}));
}

// A boolean field the window declares on an integer column, as editors that offer no boolean
// type make it: written as 0 or 1, found unchanged by the next post.
TEST(ServerTypes, ABooleanFieldOnAnIntegerColumnKeepsZeroOrOne)
{
    TableFixture fixture(Driver::Postgres);
    fixture.exec(QStringLiteral("CREATE TABLE flags (id INTEGER PRIMARY KEY, shown INTEGER NOT NULL)"));
    fixture.exec(QStringLiteral("INSERT INTO flags VALUES (1, 0)"));
    auto table = fixture.table(QStringLiteral("Flags"));
    table->setTableName(QStringLiteral("flags"));
    TBooleanField shown;
    shown.setFieldName(QStringLiteral("shown"));
    shown.setDataSet(table.get());
    table->open();
    EXPECT_EQ(shown.displayText(), QStringLiteral("False"));
    for (const char *text : {"True", "False"}) {
        table->edit();
        shown.setText(QString::fromUtf8(text));
        table->post();
        EXPECT_EQ(shown.displayText(), QString::fromUtf8(text));
    }
    table->append();
    shown.setText(QStringLiteral("True"));
    table->post();
    EXPECT_EQ(fixture.query(QStringLiteral("SELECT id, shown FROM flags ORDER BY id")),
              (QList<QVariantList>{{1LL, 0LL}, {2LL, 1LL}}));
    table->close();
}

TEST(ServerRights, AUserWhoMayOnlyReadGetsAReadOnlyTableThatSaysWhy)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    fixture.exec(QStringLiteral("DROP ROLE IF EXISTS reader"));
    fixture.exec(QStringLiteral("CREATE ROLE reader LOGIN PASSWORD 'Read-Only-1'"));
    fixture.exec(QStringLiteral("GRANT SELECT ON item TO reader"));
    db::ServerSettings settings = fixture.server->settings();
    settings.user = QStringLiteral("reader");
    ServerAlias alias(settings);
    qputenv("PGPASSWORD", "Read-Only-1");
    auto table = alias.table();
    table->open();
    qunsetenv("PGPASSWORD");
    EXPECT_FALSE(table->canModify());
    EXPECT_EQ(errorOf([&] { table->edit(); }),
              QStringLiteral("Table2 is read-only: user 'reader' may not change table 'item' in the database of alias "
                             "'报表'"));
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("a"));
}

// A post, a new row and a delete each need a right of their own: a user who lacks any one of
// them gets the table read-only from the start, saying why, not a refusal at the first post.
TEST(ServerRights, AUserWithoutOneOfTheRightsToChangeGetsAReadOnlyTableThatSaysWhy)
{
    for (const char *rights : {"SELECT, INSERT, DELETE", "SELECT, UPDATE, DELETE", "SELECT, INSERT, UPDATE"}) {
        SCOPED_TRACE(rights);
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
        fixture.exec(QStringLiteral("DROP ROLE IF EXISTS clerk"));
        fixture.exec(QStringLiteral("CREATE ROLE clerk LOGIN PASSWORD 'Clerk-Pass-2'"));
        fixture.exec(QStringLiteral("GRANT %1 ON item TO clerk").arg(QString::fromUtf8(rights)));
        db::ServerSettings settings = fixture.server->settings();
        settings.user = QStringLiteral("clerk");
        ServerAlias alias(settings);
        qputenv("PGPASSWORD", "Clerk-Pass-2");
        auto table = alias.table();
        table->open();
        qunsetenv("PGPASSWORD");
        EXPECT_FALSE(table->canModify());
        const QString refusal = QStringLiteral("Table2 is read-only: user 'clerk' may not change table 'item' in the "
                                               "database of alias '报表'");
        EXPECT_EQ(errorOf([&] { table->edit(); }), refusal);
        EXPECT_EQ(errorOf([&] { table->append(); }), refusal);
        EXPECT_EQ(errorOf([&] { table->deleteRecord(); }), refusal);
        // What the main window's status line says of it.
        EXPECT_EQ(table->editRefusal(),
                  QStringLiteral("user 'clerk' may not change table 'item' in the database of alias '报表'"));
        EXPECT_EQ(table->location(), QStringLiteral("server alias 报表 (%1)").arg(settings.describe()));
        EXPECT_FALSE(table->connectionLost());
        EXPECT_EQ(table->state(), DataSetState::Browse);
        EXPECT_EQ(fixture.stored().size(), 1);
    }
}

// A lock another workstation holds on the row: the post gives up after the lock timeout with a
// sentence saying so, the edit kept, and goes through once the lock is gone.
TEST(ServerLocks, APostWaitingForAnotherWorkstationsLockGivesUpAndKeepsTheEdit)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    table->edit();
    field(*table, "项目").setText(QStringLiteral("mine"));

    auto other = std::make_unique<db::PgConnection>(QStringLiteral("other"), fixture.server->settings());
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM item FOR UPDATE"));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(errorOf([&] { table->post(); }),
              QStringLiteral("Table2: the row with ID 1 could not be written: another workstation is changing the same "
                             "rows of the database of alias '报表'; try again when it has finished"));
    EXPECT_LT(waited.elapsed(), 15000);
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("mine"));

    other.reset();  // the other session ends, and with it its lock
    table->post();
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("mine"));
}

// The server goes away while the table is open: a post is refused with the typed values kept;
// once the server is back the next action makes a new session and the post lands, once.
TEST(ServerRestart, APostWhileTheServerIsDownIsRefusedAndLandsAfterwards)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    table->append();
    field(*table, "项目").setText(QStringLiteral("typed"));
    field(*table, "是否打印").setText(QStringLiteral("True"));

    testServer().stop();
    const QString error = errorOf([&] { table->post(); });
    testServer().start();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Table2: the new row could not be written: ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("alias '报表'"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("your values are kept, post again when the server is back")))
        << error.toStdString();
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("typed"));

    table->post();
    EXPECT_EQ(table->currentKey(), qint64(2));
    EXPECT_EQ(fixture.stored().size(), 2);
    EXPECT_EQ(fixture.stored().value(1).value(1).toString(), QStringLiteral("typed"));

    // A session the server ended while the table sat idle is made again by the next read.
    testServer().stop();
    testServer().start();
    table->refresh();
    table->first();
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("a"));
}

// A server stopped at once while a row is being edited, and a read after: each says in one
// sentence that the server of the alias is gone, never which statement failed.
TEST(ServerRestart, AServerStoppedAtOnceIsNamedWithoutTheStatement)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1)});
    auto table = fixture.openTable();
    auto other = fixture.openTable(QStringLiteral("Table1"));
    table->edit();
    field(*table, "项目").setText(QStringLiteral("typed"));

    testServer().stopImmediately();
    const QString post = errorOf([&] { table->post(); });
    const QString read = errorOf([&] { other->refresh(); });
    testServer().start();
    const QString lost = QStringLiteral("the connection to the PostgreSQL server of alias '报表' at host %1, port %2 "
                                        "was lost")
                             .arg(testServer().socketFolder())
                             .arg(testServer().port());
    EXPECT_EQ(post, QStringLiteral("Table2: the row with ID 1 could not be written: %1; your values are kept, post "
                                   "again when the server is back")
                        .arg(lost))
        << post.toStdString();
    EXPECT_EQ(read, QStringLiteral("Table1 cannot read its rows: %1; the program will connect again at the next "
                                   "action")
                        .arg(lost))
        << read.toStdString();
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("typed"));
    table->post();
    EXPECT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("typed"));
}

// The connection drops while COMMIT of a new row is under way (the server ends its own session
// at commit, from a deferred trigger): the post cannot know whether the row is stored. Posting
// again looks for it first: a row that was stored is not stored twice, one that was not is.
TEST(ServerRestart, APostWhoseCommitWentUnansweredIsNeverStoredTwice)
{
    const struct {
        const char *name;
        bool landed;  // the row was stored before the session ended
    } cases[] = {{"not stored", false}, {"stored", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        fixture.exec(QStringLiteral("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END$$"));
        fixture.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON item DEFERRABLE INITIALLY "
                                    "DEFERRED FOR EACH ROW EXECUTE FUNCTION cut()"));
        auto table = fixture.openTable();
        table->append();
        field(*table, "项目").setText(QStringLiteral("typed"));
        field(*table, "是否打印").setText(QStringLiteral("True"));

        const QString error = errorOf([&] { table->post(); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("Table2: the new row could not be written: the connection to "
                                                    "the PostgreSQL server of alias '报表'")))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("so it may or may not be saved; your values are kept: post again, "
                                                  "and the program looks for the row first and never saves it "
                                                  "twice")))
            << error.toStdString();
        EXPECT_EQ(table->state(), DataSetState::Insert);
        ASSERT_EQ(fixture.stored().size(), 2);

        fixture.exec(QStringLiteral("DROP TRIGGER cut ON item"));
        if (c.landed) {
            // What the server holds when COMMIT went through and only its answer was lost: the
            // row under the key the insert was given (the sequence's next after 2).
            fixture.exec(QStringLiteral("INSERT INTO item (\"ID\", \"项目\", \"是否打印\") OVERRIDING SYSTEM VALUE "
                                        "VALUES (3, 'typed', true)"));
        }
        table->post();
        EXPECT_EQ(table->state(), DataSetState::Browse);
        const QList<QVariantList> stored = fixture.stored();
        ASSERT_EQ(stored.size(), 3) << "one new row, whatever happened to the first post";
        EXPECT_EQ(stored.value(2).value(1).toString(), QStringLiteral("typed"));
        EXPECT_EQ(table->currentKey(), stored.value(2).value(0).toLongLong());
    }
}

// A new row "typed" posted in `table` whose COMMIT goes unanswered (the server ends the session
// at commit, from a deferred trigger), left in the editor. `landed`: the server had stored it,
// as row 3, before its answer was lost.
void postUnanswered(const TableFixture &fixture, TTable &table, bool landed)
{
    fixture.exec(QStringLiteral("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END$$"));
    fixture.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON item DEFERRABLE INITIALLY "
                                "DEFERRED FOR EACH ROW EXECUTE FUNCTION cut()"));
    table.append();
    field(table, "项目").setText(QStringLiteral("typed"));
    field(table, "是否打印").setText(QStringLiteral("True"));
    const QString error = errorOf([&] { table.post(); });
    ASSERT_TRUE(error.contains(QStringLiteral("may or may not be saved"))) << error.toStdString();
    fixture.exec(QStringLiteral("DROP TRIGGER cut ON item"));
    if (landed) {
        fixture.exec(QStringLiteral("INSERT INTO item (\"ID\", \"项目\", \"是否打印\") OVERRIDING SYSTEM VALUE "
                                    "VALUES (3, 'typed', true)"));
    }
}

// Once the next post has settled an unanswered one, it is forgotten: a new row after it, even
// one just like it, is a row of its own and is stored.
TEST(ServerRestart, TheNewRowAfterAnUnansweredOneIsSettledIsStoredToo)
{
    for (const bool landed : {false, true}) {
        SCOPED_TRACE(landed ? "stored" : "not stored");
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        auto table = fixture.openTable();
        postUnanswered(fixture, *table, landed);
        table->post();
        ASSERT_EQ(fixture.stored().size(), 3);

        table->append();
        field(*table, "项目").setText(QStringLiteral("typed"));
        field(*table, "是否打印").setText(QStringLiteral("True"));
        EXPECT_EQ(errorOf([&] { table->post(); }), QStringLiteral("(no error)"));
        const QList<QVariantList> stored = fixture.stored();
        ASSERT_EQ(stored.size(), 4);
        EXPECT_EQ(stored.value(3).value(1).toString(), QStringLiteral("typed"));
        EXPECT_EQ(table->currentKey(), stored.value(3).value(0).toLongLong());
    }
}

// Values typed again after an unanswered commit are what the user wants now. When the first
// post was stored after all, that row is not passed off as theirs: the post is refused naming
// it, and the typing stays. When it was not stored, the new values are.
TEST(ServerRestart, ANewRowRetypedAfterAnUnansweredCommitIsComparedWithTheOneStored)
{
    for (const bool landed : {false, true}) {
        SCOPED_TRACE(landed ? "stored" : "not stored");
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        auto table = fixture.openTable();
        postUnanswered(fixture, *table, landed);
        field(*table, "项目").setText(QStringLiteral("retyped"));

        const QString error = errorOf([&] { table->post(); });
        const QList<QVariantList> stored = fixture.stored();
        ASSERT_EQ(stored.size(), 3);
        if (landed) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Table2: the new row could not be written: ")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("ID 3"))) << error.toStdString();
            EXPECT_EQ(table->state(), DataSetState::Insert);
            EXPECT_EQ(field(*table, "项目").asString(), QStringLiteral("retyped"));
            EXPECT_EQ(stored.value(2).value(1).toString(), QStringLiteral("typed"));
        } else {
            EXPECT_EQ(error, QStringLiteral("(no error)"));
            EXPECT_EQ(stored.value(2).value(1).toString(), QStringLiteral("retyped"));
        }
    }
}

// The same for a change and a deletion of a row: one whose COMMIT went unanswered is looked
// for before it is written again. Stored after all, it is done, and not refused as another
// user's change; not stored, it is written, still refused when another user changed the row.
TEST(ServerRestart, AChangeWhoseCommitWentUnansweredIsNotTakenForAnotherUsers)
{
    const struct {
        const char *name;
        bool remove;            // a deletion of row 1, else 项目 of row 1 typed over with "typed"
        const char *meanwhile;  // what the server holds now, or nullptr: nothing was stored
        const char *retype;     // typed over 项目 before posting again, or nullptr
        const char *refusal;    // the second attempt's error, or nullptr: it succeeds
        const char *item;       // 项目 of row 1 in the end, or nullptr: the row is gone
    } cases[] = {
        {"update not stored", false, nullptr, nullptr, nullptr, "typed"},
        {"update stored", false, "UPDATE item SET \"项目\" = 'typed' WHERE \"ID\" = 1", nullptr, nullptr, "typed"},
        {"update stored, then typed on", false, "UPDATE item SET \"项目\" = 'typed' WHERE \"ID\" = 1", "retyped",
         nullptr, "retyped"},
        {"update not stored, row changed by another user", false, "UPDATE item SET com = 7 WHERE \"ID\" = 1", nullptr,
         "The row with ID 1 was changed by another user since it was read; your changes are kept in the "
         "editor",
         "a"},
        {"delete not stored", true, nullptr, nullptr, nullptr, nullptr},
        {"delete stored", true, "DELETE FROM item WHERE \"ID\" = 1", nullptr, nullptr, nullptr},
        {"delete not stored, row changed by another user", true, "UPDATE item SET com = 7 WHERE \"ID\" = 1", nullptr,
         "The row with ID 1 was changed by another user since it was read; it was not deleted", "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        fixture.exec(QStringLiteral("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END$$"));
        fixture.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER UPDATE OR DELETE ON item DEFERRABLE "
                                    "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION cut()"));
        auto table = fixture.openTable();
        ASSERT_EQ(table->currentKey(), 1);
        const auto write = [&] {
            if (c.remove) {
                table->deleteRecord();
            } else {
                table->post();
            }
        };
        if (!c.remove) {
            table->edit();
            field(*table, "项目").setText(QStringLiteral("typed"));
        }

        const QString error = errorOf(write);
        const QString failed = c.remove ? QStringLiteral("Table2: the row with ID 1 could not be deleted: ")
                                        : QStringLiteral("Table2: the row with ID 1 could not be written: ");
        EXPECT_TRUE(error.startsWith(failed + QStringLiteral("the connection to the PostgreSQL server of alias "
                                                             "'报表'")))
            << error.toStdString();
        const QString ending = c.remove ? QStringLiteral("so the row may or may not be deleted; delete it again, "
                                                         "and the program first checks whether it is gone")
                                        : QStringLiteral("so it may or may not be saved; your values are kept: post "
                                                         "again, and the program first checks whether the change "
                                                         "was saved");
        EXPECT_TRUE(error.endsWith(ending)) << error.toStdString();
        EXPECT_EQ(table->state(), c.remove ? DataSetState::Browse : DataSetState::Edit);
        ASSERT_EQ(fixture.stored().value(0).value(1).toString(), QStringLiteral("a"));

        fixture.exec(QStringLiteral("DROP TRIGGER cut ON item"));
        if (c.meanwhile) {
            fixture.exec(QString::fromUtf8(c.meanwhile));
        }
        if (c.retype) {
            field(*table, "项目").setText(QString::fromUtf8(c.retype));
        }
        const QString second = errorOf(write);
        const QList<QVariantList> stored = fixture.stored();
        if (c.refusal) {
            EXPECT_EQ(second.toStdString(), c.refusal);
        } else {
            EXPECT_EQ(second.toStdString(), "(no error)");
            EXPECT_EQ(table->state(), DataSetState::Browse);
            EXPECT_EQ(table->currentKey(), c.item ? 1 : 2);
        }
        if (c.item) {
            ASSERT_EQ(stored.size(), 2);
            EXPECT_EQ(stored.value(0).value(1).toString().toStdString(), c.item);
            if (!c.refusal) {
                EXPECT_EQ(field(*table, "项目").asString().toStdString(), c.item);
            }
        } else {
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.value(0).value(0).toLongLong(), 2);
        }
    }
}

// A commit the server refuses (a deferred constraint, a trigger that checks at commit) gives
// its reason, and the write is known not to be stored: the user reads that reason, not a lost
// connection, the typing stays, and once the cause is gone the post is an ordinary one.
TEST(ServerRefusals, ACommitTheServerRefusesSaysWhyAndIsNotTakenForALostConnection)
{
    const struct {
        const char *name;
        bool insert;                     // a new row with 项目 "a", else com of row 1 set to 600
        std::vector<const char *> rule;  // statements that make the server refuse it at COMMIT
        const char *reason;              // what the refusal names
        const char *lifted;              // the statement that lifts the rule
    } cases[] = {
        {"new row, deferred unique",
         true,
         {"ALTER TABLE item ADD CONSTRAINT one_name UNIQUE (\"项目\") DEFERRABLE INITIALLY DEFERRED"},
         "one_name",
         "ALTER TABLE item DROP CONSTRAINT one_name"},
        {"change, checking trigger",
         false,
         {"CREATE FUNCTION check_com() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF NEW.com > 500 THEN "
          "RAISE EXCEPTION 'com may not exceed 500'; END IF; RETURN NULL; END$$",
          "CREATE CONSTRAINT TRIGGER check_com AFTER UPDATE ON item DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
          "EXECUTE FUNCTION check_com()"},
         "com may not exceed 500",
         "DROP TRIGGER check_com ON item"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        for (const char *statement : c.rule) {
            fixture.exec(QString::fromUtf8(statement));
        }
        const QList<QVariantList> before = fixture.stored();
        auto table = fixture.openTable();
        if (c.insert) {
            table->append();
            field(*table, "项目").setText(QStringLiteral("a"));
            field(*table, "是否打印").setText(QStringLiteral("True"));
        } else {
            table->edit();
            field(*table, "com").setText(QStringLiteral("600"));
        }

        const QString error = errorOf([&] { table->post(); });
        EXPECT_TRUE(error.startsWith(c.insert ? QStringLiteral("Table2: the new row could not be written: ")
                                              : QStringLiteral("Table2: the row with ID 1 could not be written: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("lost"))) << error.toStdString();
        EXPECT_EQ(table->state(), c.insert ? DataSetState::Insert : DataSetState::Edit);
        EXPECT_EQ(fixture.stored(), before);

        fixture.exec(QString::fromUtf8(c.lifted));
        EXPECT_EQ(errorOf([&] { table->post(); }), QStringLiteral("(no error)"));
        const QList<QVariantList> stored = fixture.stored();
        if (c.insert) {
            ASSERT_EQ(stored.size(), 3);
            EXPECT_EQ(stored.value(2).value(1).toString(), QStringLiteral("a"));
        } else {
            ASSERT_EQ(stored.size(), 2);
            EXPECT_EQ(stored.value(0).value(2).toLongLong(), 600);
        }
    }
}

// A schema named after the user comes first on the server's default search_path; with its own
// item it must not take the place of the alias's table. The alias names the schema (public when
// it names none), and the program reads and writes exactly that table.
TEST(ServerSchemas, TheAliasSchemaIsOpenedAndNoOtherOnTheSearchPath)
{
    TableFixture fixture(Driver::Postgres, {row(QStringLiteral("public row"), 1)});
    const QString user = testServer().superuser();
    fixture.exec(QStringLiteral("CREATE SCHEMA %1").arg(user));
    fixture.exec(QStringLiteral("CREATE TABLE %1.item (LIKE public.item INCLUDING ALL)").arg(user));
    fixture.exec(QStringLiteral("INSERT INTO %1.item (\"项目\", \"是否打印\") VALUES ('user row', true)").arg(user));
    fixture.exec(QStringLiteral("CREATE SCHEMA \"Sales\""));
    fixture.exec(QStringLiteral("CREATE TABLE \"Sales\".item (LIKE public.item INCLUDING ALL)"));
    fixture.exec(QStringLiteral("INSERT INTO \"Sales\".item (\"项目\", \"是否打印\") VALUES ('sales row', true)"));
    const struct {
        const char *schema;    // the alias's schema= ("" : none given)
        const char *item;      // 项目 of the row the table shows
        const char *appended;  // where a posted row lands
    } cases[] = {{"", "public row", "public.item"},
                 {"public", "public row", "public.item"},
                 {"Sales", "sales row", "\"Sales\".item"},
                 {"sales", "sales row", "\"Sales\".item"},  // as the server folds names without quotes
                 {"reportpad", "user row", "reportpad.item"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        db::ServerSettings settings = fixture.server->settings();
        settings.schema = QString::fromUtf8(c.schema);
        ServerAlias alias(settings);
        auto table = alias.table();
        table->open();
        EXPECT_EQ(field(*table, "项目").asString().toStdString(), c.item);
        table->append();
        field(*table, "项目").setText(QStringLiteral("posted"));
        field(*table, "是否打印").setText(QStringLiteral("True"));
        table->post();
        const QString count = QStringLiteral("SELECT count(*) FROM %1 WHERE \"项目\" = 'posted'");
        EXPECT_EQ(fixture.query(count.arg(QString::fromUtf8(c.appended))).value(0).value(0).toLongLong(), 1);
        fixture.exec(QStringLiteral("DELETE FROM %1 WHERE \"项目\" = 'posted'").arg(QString::fromUtf8(c.appended)));
    }

    db::ServerSettings settings = fixture.server->settings();
    settings.schema = QStringLiteral("nowhere");
    ServerAlias alias(settings);
    auto table = alias.table();
    EXPECT_EQ(errorOf([&] { table->open(); }),
              QStringLiteral("Table2: schema 'nowhere' does not exist in the database of alias '报表' on the "
                             "PostgreSQL server (host=%1 port=5432 dbname=%2 user=reportpad schema=nowhere)")
                  .arg(testServer().socketFolder(), fixture.server->databaseName()));
}

// The server keeps no NUL character in text, and the client library would send a text only up
// to it: a value with one is refused, naming the field, and nothing is written. A file keeps
// the whole value.
class NulInText : public ::testing::TestWithParam<Driver> {};

TEST_P(NulInText, IsRefusedByNameOnTheServerAndKeptWholeInAFile)
{
    TableFixture fixture(GetParam(), {row(QStringLiteral("a"), 1).content(QStringLiteral("kept"))});
    auto table = fixture.openTable();
    const QString typed = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    const QList<QVariantList> before = fixture.stored();
    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert" : "update");
        if (insert) {
            table->append();
            field(*table, "是否打印").setText(QStringLiteral("True"));
        } else {
            table->first();
            table->edit();
        }
        field(*table, "内容").setValue(typed);
        const QString error = errorOf([&] { table->post(); });
        if (GetParam() == Driver::Postgres) {
            const QString failed = insert ? QStringLiteral("Table2: the new row could not be written: ")
                                          : QStringLiteral("Table2: the row with ID 1 could not be written: ");
            EXPECT_EQ(error, failed + QStringLiteral("field '内容' holds a NUL character, which the PostgreSQL "
                                                     "server cannot keep in text; remove it and post again"));
            EXPECT_EQ(table->state(), insert ? DataSetState::Insert : DataSetState::Edit);
            EXPECT_EQ(field(*table, "内容").asString(), typed);
            EXPECT_EQ(fixture.stored(), before);
            table->cancel();
        } else {
            EXPECT_EQ(error.toStdString(), "(no error)");
            const qint64 key = insert ? 2 : 1;
            // Read by SQLite's own shell: the stored bytes, the NUL among them.
            EXPECT_EQ(testsupport::runSqliteShell(fixture.database->databasePath(),
                                                  QStringLiteral("SELECT hex(\"内容\") FROM item WHERE \"ID\" = %1")
                                                      .arg(key))
                          .trimmed(),
                      QString::fromLatin1(typed.toUtf8().toHex().toUpper()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, NulInText, allDrivers,
                         [](const auto &info) { return driverName(info.param); });

} // namespace

namespace {

// A column's type changed with psql while the table is open, as an administrator does it.
struct TypeChange {
    const char *name;
    const char *alter;
    const char *sentence;  // what the first read after it says; empty: reads and posts go on
};

const TypeChange typeChanges[] = {
    {"WiderInteger", "ALTER TABLE item ALTER COLUMN com TYPE bigint", ""},
    {"LongerText", "ALTER TABLE item ALTER COLUMN \"内容\" TYPE varchar(500)", ""},
    {"IntegerBecomesText", "ALTER TABLE item ALTER COLUMN com TYPE text USING com::text",
     "Table2: column 'com' of table 'item' in %1 was changed on the server from integer to text; the table is "
     "opened again"},
};

} // namespace

// The server refuses a prepared read whose rows would come in another shape ("cached plan
// must not change result type"): the table prepares its statements again and goes on, or, when
// its fields no longer fit, says which column changed and opens the table again.
TEST(ServerTypeChanges, TheTablePreparesAgainOrOpensAgainWithASentence)
{
    for (const TypeChange &change : typeChanges) {
        SCOPED_TRACE(change.name);
        TableFixture fixture(Driver::Postgres, {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2)});
        auto table = fixture.openTable();
        ASSERT_EQ(field(*table, "com").asInteger(), 1);
        testServer().psql(fixture.server->databaseName(), QString::fromUtf8(change.alter));

        const QString error = errorOf([&] { table->refresh(); });
        if (*change.sentence == '\0') {
            EXPECT_EQ(error, QStringLiteral("(no error)"));
            EXPECT_EQ(table->currentKey(), qint64(1));
            table->last();
            EXPECT_EQ(field(*table, "com").asInteger(), 2);
            table->edit();
            field(*table, "com").setText(QStringLiteral("7"));
            field(*table, "内容").setText(QStringLiteral("after"));
            table->post();
            EXPECT_EQ(fixture.stored().value(1).value(2).toLongLong(), 7);
            EXPECT_EQ(fixture.stored().value(1).value(4).toString(), QStringLiteral("after"));
            continue;
        }
        EXPECT_EQ(error, QString::fromUtf8(change.sentence)
                             .arg(QStringLiteral("the database of alias '报表' on the PostgreSQL server (%1)")
                                      .arg(fixture.server->settings().describe())))
            << error.toStdString();
        // Opened again once the event loop runs, with the column as it is now.
        QElapsedTimer waited;
        waited.start();
        const auto reopened = [&] { return table->active() && field(*table, "com").kind() == FieldKind::String; };
        while (waited.elapsed() < 5000 && !reopened()) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(reopened());
        table->first();
        EXPECT_EQ(field(*table, "com").asString(), QStringLiteral("1"));
    }
}
