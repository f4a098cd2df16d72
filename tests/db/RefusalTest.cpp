// What the user reads when the database refuses or stops their work on a file made with the
// sqlite3 shell: one sentence naming the table, the file and the alias, never this program's
// own statement; the edit stays in the editor and the file as it was.
#include "TableFixture.h"

#include "Session.h"
#include "ShellMadeDatabase.h"
#include "SqliteShell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows of every storage class in the columns the program does not edit here.
const char *const layoutTable =
    "CREATE TABLE item (\"ID\" INTEGER PRIMARY KEY, \"项目\" VARCHAR(50) UNIQUE, "
    "com INTEGER CONSTRAINT com_small CHECK (com < 1000), line INTEGER, \"内容\" VARCHAR(50), "
    "\"是否打印\" BOOLEAN NOT NULL DEFAULT 0);\n"
    "CREATE TABLE log (v TEXT NOT NULL);\n"
    "INSERT INTO item VALUES (1, 'a', 40, 1, '原文', 1), (2, 'b', 80, NULL, 'y', 0), "
    "(3, 'c', 120, 2.5, X'00FF', 1), (4, 'd', 160, 'abc', NULL, 0);\n";

using ShellMadeFile = ShellMadeDatabase;

struct RefusalCase {
    const char *name;
    const char *sql;       // added to the file after the layout table
    bool insert;           // a new row, or row 1 changed
    const char *field;
    QVariant value;        // what the user types, which the database refuses
    QVariant accepted;     // what it takes afterwards
    QString reason;        // after "could not be written: "; {item} names the table
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refusals : public ShellMadeFile, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SayWhatTheDatabaseRefusedAndKeepTheEdit)
{
    const RefusalCase &c = GetParam();
    make(QString::fromUtf8(layoutTable) + QString::fromUtf8(c.sql));
    // Short, so that the endless trigger is stopped soon; the program's own limit is longer.
    session->setTimeLimit(std::chrono::milliseconds(300));
    const QByteArray before = testsupport::dumpWithSqliteShell(path());
    auto opened = table();
    opened->open();
    if (c.insert) {
        opened->append();
        opened->fieldByName(QStringLiteral("是否打印"))->setValue(true);
    } else {
        opened->edit();
    }
    TField *field = opened->fieldByName(QString::fromUtf8(c.field));
    field->setValue(c.value);

    const QString prefix = c.insert ? QStringLiteral("Table2: the new row could not be written: ")
                                    : QStringLiteral("Table2: the row with ID 1 could not be written: ");
    EXPECT_EQ(errorOf([&] { opened->post(); }),
              prefix + QString(c.reason).replace(QStringLiteral("{item}"), item()).replace(QStringLiteral("{file}"), path()));
    EXPECT_EQ(opened->state(), c.insert ? DataSetState::Insert : DataSetState::Edit);
    EXPECT_EQ(field->value(), c.value);
    EXPECT_EQ(testsupport::dumpWithSqliteShell(path()), before);

    // The connection is left able to write.
    field->setValue(c.accepted);
    opened->post();
    EXPECT_EQ(opened->state(), DataSetState::Browse);
    EXPECT_NE(testsupport::dumpWithSqliteShell(path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    testing::Values(
        RefusalCase{"Check", "", false, "com", 5000, 50,
                    QStringLiteral("{item} refuses the values: they break its rule com_small (a CHECK constraint)")},
        RefusalCase{"Unique", "", false, "项目", QStringLiteral("b"), QStringLiteral("e"),
                    QStringLiteral("{item} already has a row with the same value in field '项目', which must be "
                                   "unique")},
        RefusalCase{"UniqueOnInsert", "", true, "项目", QStringLiteral("a"), QStringLiteral("f"),
                    QStringLiteral("{item} already has a row with the same value in field '项目', which must be "
                                   "unique")},
        // The column the database names is not one of the table's: a trigger writes elsewhere.
        RefusalCase{"NotNullInATriggersTable",
                    "CREATE TRIGGER logged AFTER UPDATE ON item WHEN NEW.line = 7 BEGIN "
                    "INSERT INTO log VALUES (NULL); END;",
                    false, "line", 7, 8,
                    QStringLiteral("field 'v' of table 'log' in the database file {file} of alias '报表' must have a "
                                   "value")},
        RefusalCase{"TriggerRaise",
                    "CREATE TRIGGER guard BEFORE UPDATE ON item WHEN NEW.\"内容\" = 'forbidden' BEGIN "
                    "SELECT RAISE(ABORT, '内容不能是 forbidden'); END;",
                    false, "内容", QStringLiteral("forbidden"), QStringLiteral("allowed"),
                    QStringLiteral("a trigger of {item} refused the change: 内容不能是 forbidden")},
        RefusalCase{"EndlessTrigger",
                    "CREATE TRIGGER endless BEFORE UPDATE ON item WHEN NEW.com = 13 BEGIN "
                    "SELECT count(*) FROM (WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                    "SELECT x FROM r); END;",
                    false, "com", 13, 14,
                    QStringLiteral("work on {item} ran longer than 0.3 seconds and was stopped, with nothing changed "
                                   "(a trigger or a computed column of the table may be doing endless work)")}),
    [](const auto &info) { return std::string(info.param.name); });

// A damaged file: the table opens no further than the damage, with a sentence saying so.
TEST_F(ShellMadeFile, AMalformedFileIsNamedAsDamaged)
{
    make(QString::fromUtf8(layoutTable));
    const int root = testsupport::runSqliteShell(path(), QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE "
                                                                       "name = 'item';"))
                         .trimmed()
                         .toInt();
    ASSERT_GT(root, 1);
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(qint64(root - 1) * 4096));
        file.write(QByteArray(64, '\xff'));
    }
    auto opened = table();
    EXPECT_EQ(errorOf([&] { opened->open(); }),
              QStringLiteral("Table2 cannot read its rows: the database file %1 of alias '报表' is damaged (SQLite "
                             "finds it malformed) and cannot be used; restore the file from a backup")
                  .arg(path()));
    EXPECT_FALSE(opened->active());
}

// A generated column that would make a value of hundreds of megabytes for every row read: the
// read stops before making it, and says so.
TEST_F(ShellMadeFile, AComputedColumnCannotMakeTheOpenTakeMemoryForEver)
{
    make(QString::fromUtf8(layoutTable)
         + QStringLiteral("ALTER TABLE item ADD COLUMN heavy TEXT GENERATED ALWAYS AS "
                          "(hex(zeroblob(300000000 + com))) VIRTUAL;"));
    auto opened = table();
    EXPECT_EQ(errorOf([&] { opened->open(); }),
              QStringLiteral("Table2 cannot read its rows: a value in %1 is longer than this program reads or writes "
                             "(a computed column may be making it)")
                  .arg(item()));
}

// SQLite allows 2,000 columns; a layout table with nearly that many opens, and a post writes.
TEST_F(ShellMadeFile, AWideTableOpensAndPosts)
{
    QStringList more;
    for (int i = 0; i < 1984; ++i) {
        more.append(QStringLiteral("c%1 TEXT").arg(i));
    }
    make(QStringLiteral("CREATE TABLE item (\"ID\" INTEGER PRIMARY KEY, \"项目\" VARCHAR(50), com INTEGER, "
                        "line INTEGER, \"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL DEFAULT 0, %1);\n"
                        "INSERT INTO item (\"项目\", com, \"是否打印\") VALUES ('a', 40, 1);")
             .arg(more.join(QStringLiteral(", "))));
    auto opened = table();
    opened->open();
    ASSERT_EQ(opened->fields().size(), 1990);
    opened->edit();
    opened->fieldByName(QStringLiteral("内容"))->setText(QStringLiteral("宽"));
    opened->fieldByName(QStringLiteral("c1983"))->setText(QStringLiteral("last"));
    opened->post();
    EXPECT_EQ(testsupport::runSqliteShell(path(), QStringLiteral("SELECT \"内容\", c1983, com FROM item;")).trimmed(),
              QStringLiteral("宽|last|40"));
}

} // namespace
