/*
 * Runs the whole program against SQLite files that the sqlite3 shell has just made, and checks
 * what start-up, browsing, editing and previewing do with them. The set-up code writes an alias
 * file that points 报表 at layout.sqlite in a temporary folder, and the test then creates that
 * database. Since runProgram blocks until the program ends, a zero-delay single-shot timer is
 * armed beforehand; its callback works on Form1 from inside the event loop and closes it. What the
 * callback saw is kept in locals of the test and compared after runProgram returns, when the
 * windows can no longer be asked.
 */
#include "ProgramFixture.h"

#include "AliasFile.h"
#include "PageInspector.h"
#include "RunProgram.h"
#include "SqliteShell.h"
#include "Startup.h"
#include "ExportedConfig.h"
#include "DBGridModel.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>

namespace {

// A layout table as someone made it with the sqlite3 shell, and what start-up makes of it.
struct MadeTable {
    // Becomes part of the generated test name, so it must be unique and hold nothing but letters,
    // digits and underscores.
    const char *label;
    const char *sql;
    // Part of the start-up error's second line; empty: the program opens, browses and previews.
    const char *refusal;
    // Fields of the browse view shown read-only, with what the last row shows in them:
    // "name=text|name=text".
    const char *readOnlyCells = "";
};

// Every table that opens holds this row last: its two elements print 内容, "标题".
#define LAST_ROW "INSERT INTO item (\"项目\", com, \"内容\", \"是否打印\") VALUES ('内容', 20, '标题', 1);"

// Adjacent literals join into one script, so the text before LAST_ROW must end its statement with
// a semicolon. The expected cells follow from the script: SqliteShortTypeNames inserts a row of
// its own first, so the last row has ID 2; GeneratedLine computes 20 + 1 = 21; x'010203' shows as
// 3 bytes. The note column is missing from the read-only list because it is expected to be
// writable. WithoutRowidOnAnIntegerKey spells out its insert, as SQLite does not number the rows
// of such a table by itself.
const MadeTable madeTables[] = {
    {"ThisProgramsOwn",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com INTEGER, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL);" LAST_ROW,
     "", "ID=1"},
    {"SqliteShortTypeNames",
     "create table item (ID integer primary key, 项目 text, com int, line int, 内容 text, 是否打印 bool not null);"
     "insert into item (项目, com, 内容, 是否打印) values ('x', 5, '早', 0);" LAST_ROW,
     "", "ID=2"},
    {"OtherIntegerAndCharacterTypes",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY, \"项目\" NVARCHAR(50), com BIGINT, line SMALLINT, "
     "\"内容\" CHARACTER(50), \"是否打印\" Boolean NOT NULL);" LAST_ROW,
     "", "ID=1"},
    // An editor that offers only INTEGER, TEXT, BLOB, REAL and NUMERIC.
    {"EditorTypesWithABooleanAsInteger",
     "CREATE TABLE \"item\" (\"ID\" INTEGER, \"项目\" TEXT, \"com\" INTEGER, \"line\" INTEGER, \"内容\" TEXT, "
     "\"是否打印\" INTEGER NOT NULL, PRIMARY KEY(\"ID\" AUTOINCREMENT));" LAST_ROW,
     "", "ID=1"},
    {"ColumnsAUserAdded",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com INTEGER, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL, note TEXT, price REAL, amount NUMERIC, added DATE, "
     "picture BLOB, anything);" LAST_ROW
     "UPDATE item SET note = '备注', price = 1.5, amount = 12, added = '2024-05-01', picture = x'010203', "
     "anything = 7;",
     "", "ID=1|price=1.5|amount=12|added=2024-05-01|picture=3 bytes|anything=7"},
    {"WithoutRowidOnAnIntegerKey",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY, \"项目\" VARCHAR(50), com INTEGER, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL) WITHOUT ROWID;"
     "INSERT INTO item VALUES (7, '内容', 20, 1, '标题', 1);",
     "", "ID=7"},
    {"GeneratedLine",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com INTEGER, "
     "line INTEGER GENERATED ALWAYS AS (com + 1), \"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL);" LAST_ROW,
     "", "ID=1|line=21"},
    {"WithoutRowidOnATextKey",
     "CREATE TABLE item (ID INTEGER, \"项目\" VARCHAR(50) PRIMARY KEY, com INTEGER, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL) WITHOUT ROWID;" LAST_ROW,
     "has no row IDs and no single integer primary key, so this program cannot tell its rows apart", ""},
    {"AView",
     "CREATE TABLE layout (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com INTEGER, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL); CREATE VIEW item AS SELECT * FROM layout;",
     "is a view; this program edits a table", ""},
    {"ANeededFieldOfAnotherType",
     "CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com REAL, line INTEGER, "
     "\"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL);" LAST_ROW,
     "Table1: field 'com' has the type 'REAL' in table 'item', which is not an integer field", ""},
};

#undef LAST_ROW

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MadeTable. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MadeTable &made, std::ostream *os)
{
    *os << made.label;
}

// The journal mode the shell leaves the database in. Rollback is SQLite's default and needs no
// statement.
enum class Journal { Rollback, Wal };

// Pairs each made table with each journal mode and points REPORTPAD_DB_CONFIG at a private alias
// file for the length of one test.
class TablesMadeElsewhere : public testing::TestWithParam<std::tuple<MadeTable, Journal>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The optional keeps "not set" apart from "set to an empty value", which qgetenv alone
        // would report alike.
        if (qEnvironmentVariableIsSet("REPORTPAD_DB_CONFIG")) {
            previousConfig = qgetenv("REPORTPAD_DB_CONFIG");
        }
        const QString config = dir.filePath(QStringLiteral("databases.ini"));
        // The file name must stay the one databasePath() uses: the shell creates the database
        // through that path, while the program reaches it through the alias.
        testsupport::writeAliasFile(config, QStringLiteral("报表"), QStringLiteral("layout.sqlite"));
        qputenv("REPORTPAD_DB_CONFIG", QFile::encodeName(config));
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so a value left behind would lead later
        // tests to a folder that is deleted with this fixture.
        if (previousConfig) {
            qputenv("REPORTPAD_DB_CONFIG", *previousConfig);
        } else {
            qunsetenv("REPORTPAD_DB_CONFIG");
        }
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("layout.sqlite")); }

    QTemporaryDir dir;
    std::optional<QByteArray> previousConfig;
    RecordingDialogs dialogs;
    // Built from dialogs and therefore declared after it: members are destroyed in reverse order,
    // so this one goes while dialogs still exists.
    forms::ScopedDialogs installed{dialogs};
};

// The same set-up for tests of one table.
class TablesMadeElsewhereFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("databases.ini"));
        testsupport::writeAliasFile(config, QStringLiteral("报表"), QStringLiteral("layout.sqlite"));
        // Takes the place of the environment handling in the class above; there is no TearDown
        // here, so putting things back is left to this member.
        exported.point(config);
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("layout.sqlite")); }

    QTemporaryDir dir;
    testsupport::ExportedConfig exported;
    RecordingDialogs dialogs;
    forms::ScopedDialogs installed{dialogs};
};

// A writable array, since argv wants char * and a string literal is const. The list below ends
// with a null pointer, which argc does not count.
char programName[] = "reportpad";
char *programArgv[] = {programName, nullptr};

// Start-up opens the table or refuses it with one sentence naming why; either way browsing and
// previewing leave the file as it was.
TEST_P(TablesMadeElsewhere, OpenOrAreRefusedByNameAndStayAsTheyWere)
{
    const auto &[made, journal] = GetParam();
    // WAL mode is recorded in the database file, so setting it once in the shell is enough for the
    // program to meet it when it opens the file.
    const QString prefix = journal == Journal::Wal ? QStringLiteral("PRAGMA journal_mode=WAL;\n") : QString();
    testsupport::runSqliteShell(databasePath(), prefix + QString::fromUtf8(made.sql));
    // The dump compares schema and rows and gives a readable difference; the bytes also reveal
    // changes a dump leaves out, such as another journal mode in the file header.
    const QByteArray bytesBefore = testsupport::fileBytes(databasePath());
    const QByteArray dumpBefore = testsupport::dumpWithSqliteShell(databasePath());

    RecordingPreviewHost previews;
    QStringList shownCells;
    QStringList writableShown;
    QTimer browse;
    browse.setSingleShot(true);
    QObject::connect(&browse, &QTimer::timeout, [&] {
        // A refused table can leave no main window. The callback then does nothing and the lists
        // stay empty.
        if (!Form1) {
            return;
        }
        TTable &table = *Form1->Table2;
        // Moves to both ends of the table and stops on the last row, because the cells collected
        // next are compared with that row.
        table.last();
        table.first();
        table.last();
        // Goes in field order, so the joined text has a fixed form, for example "ID=1|line=21" for
        // GeneratedLine.
        for (const TField *field : table.fields()) {
            if (field->readOnly()) {
                shownCells.append(field->fieldName() + u'=' + field->displayText());
            } else {
                writableShown.append(field->fieldName());
            }
        }
        // The host has to be in place before the click, so that the preview lands in previews,
        // where its pages can be read afterwards.
        Form2->QuickRep1->setPreviewHost(&previews);
        Form1->Button1->click();
        Form1->close();
    });
    browse.start(0);

    int argc = 1;
    const int exitCode = forms::runProgram(argc, programArgv, startReportpad);

    // Looks at the first character: an empty refusal means that the table must open. The pointer
    // is set in every entry of madeTables, so it can be read directly.
    if (*made.refusal) {
        EXPECT_EQ(exitCode, 1);
        // Fatal, unlike the check before it, because first() must not be called on an empty list.
        ASSERT_EQ(dialogs.applicationErrors.size(), 1);
        const QString message = dialogs.applicationErrors.first().text;
        EXPECT_TRUE(message.contains(QString::fromUtf8(made.refusal))) << message.toStdString();
        // The message has to explain the table to a user, not quote the program's query.
        EXPECT_FALSE(message.contains(QStringLiteral("SELECT"))) << message.toStdString();
    } else {
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(dialogs.applicationErrors.isEmpty()) << dialogs.applicationErrors;
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
        EXPECT_EQ(shownCells.join(u'|'), QString::fromUtf8(made.readOnlyCells));
        // The fields the windows edit stay editable whatever else the table holds.
        for (const char *needed : {"项目", "com", "内容", "是否打印"}) {
            // A field missing from the table altogether would not upset the read-only comparison
            // above; looking for it among the writable ones catches that too.
            EXPECT_TRUE(writableShown.contains(QString::fromUtf8(needed))) << needed;
        }
        ASSERT_EQ(previews.documents.size(), 1u);
        const reporting::PageInspector page(previews.documents.back().pages.front());
        // Counts whole strings equal to 标题, so a longer text containing it would not add to the
        // two.
        EXPECT_EQ(page.strings().count(QStringLiteral("标题")), 2) << page.strings().join(u'|').toStdString();
    }

    // Stands after both branches, so a refused table must be left untouched as well.
    EXPECT_EQ(testsupport::dumpWithSqliteShell(databasePath()), dumpBefore);
    const QByteArray bytesAfter = testsupport::fileBytes(databasePath());
    EXPECT_EQ(bytesAfter, bytesBefore);
    // SQLite keeps these companions beside the database while it is in use and normally removes
    // them when the last connection closes cleanly. One still here would point to a connection or
    // a transaction that was not ended.
    EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-shm")));
    EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-journal")));
}

// Ten tables in two modes give twenty tests.
INSTANTIATE_TEST_SUITE_P(Cases, TablesMadeElsewhere,
                         testing::Combine(testing::ValuesIn(madeTables), testing::Values(Journal::Rollback, Journal::Wal)),
                         [](const auto &info) {
                             // Gives names such as AView_Wal, so a single case can be picked with
                             // a test filter.
                             return std::string(std::get<0>(info.param).label)
                                    + (std::get<1>(info.param) == Journal::Wal ? "_Wal" : "_Rollback");
                         });

// Values another tool stored in the grid's integer and boolean columns show as stored, marked,
// and an edit of another cell through the grid and the navigator leaves them as they are.
TEST_F(TablesMadeElsewhereFixture, StoredValuesOfAnotherKindShowInTheGridAndStay)
{
    // SQLite lets a column keep a value that its type cannot take without loss: 'abc' stays text,
    // and 1.5 stays a real number in an integer column. The 2 is stored as a number, but is
    // neither 0 nor 1.
    testsupport::runSqliteShell(databasePath(),
                                QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" "
                                               "VARCHAR(50), com INTEGER, line INTEGER, \"内容\" VARCHAR(50), "
                                               "\"是否打印\" BOOLEAN NOT NULL);"
                                               "INSERT INTO item VALUES (1, '内容', 'abc', 1.5, '标题', 2);"));
    QStringList shown, tips;
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, [&] {
        forms::DBGridModel *model = Form1->DBGrid1->model();
        // Reads the row before the edit below, so shown still has the old 标题. Columns count from
        // 0: 2 is com, 4 is 内容 and 5 is 是否打印.
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(0, column);
            shown.append(cell.data(Qt::DisplayRole).toString());
            tips.append(cell.data(Qt::ToolTipRole).toString());
        }
        EXPECT_TRUE(model->setData(model->index(0, 4), QStringLiteral("新标题"), Qt::EditRole));
        // The edit goes to the database with this post, so it has to come before the window
        // closes.
        Form1->DBNavigator1->click(TDBNavigator::nbPost);
        Form1->close();
    });
    act.start(0);
    int argc = 1;
    EXPECT_EQ(forms::runProgram(argc, programArgv, startReportpad), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    EXPECT_EQ(shown.join(u'|'), QStringLiteral("1|内容|abc|1.5|标题|2"));
    // value() returns an empty string for an index out of range, so a callback that never ran
    // gives a failed comparison, not a crash.
    EXPECT_EQ(tips.value(2),
              QStringLiteral("The database holds text here, where this field takes whole numbers. It is shown as "
                             "stored and stays as it is unless you type over it."));
    EXPECT_TRUE(tips.value(5).contains(QStringLiteral("the number 2"))) << tips.value(5).toStdString();
    EXPECT_TRUE(tips.value(4).isEmpty());
    // quote() makes the storage class visible: text comes back in quotes and numbers without them,
    // so a com turned into another kind of value would not match 'abc'.
    EXPECT_EQ(testsupport::runSqliteShell(databasePath(), QStringLiteral("SELECT quote(com), quote(line), 内容, "
                                                                          "quote(是否打印) FROM item;"))
                  .trimmed(),
              QStringLiteral("'abc'|1.5|新标题|2"));
}

// A column an administrator added that the grid does not show: with a default, new rows take
// it; required without one, no new row could ever be posted, so the window refuses them at
// once and the insert button says why.
TEST_F(TablesMadeElsewhereFixture, ColumnsTheGridDoesNotShowGetTheirDefaultsOrRefuseNewRows)
{
    // The placeholder takes the extra column of each case. 备注 has a default in both cases, so it
    // alone must never block new rows.
    const QString layout = QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" "
                                          "VARCHAR(50), com INTEGER, line INTEGER, \"内容\" VARCHAR(50), "
                                          "\"是否打印\" BOOLEAN NOT NULL DEFAULT 0, 备注 TEXT DEFAULT '无', %1);");
    struct Case {
        const char *extra;
        const char *stored;   // the rows after an insert through the navigator
        const char *refusal;  // the insert button's tooltip when it is disabled
    };
    const Case cases[] = {
        {"等级 INTEGER NOT NULL DEFAULT 0", "1|新|无|0", ""},
        {"等级 INTEGER NOT NULL", "",
         "Table2 takes no new rows here: field '等级' must have a value and has no default, and DBGrid1 has no "
         "column for it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        // Each case needs a new file: CREATE TABLE would fail on the existing item, and the
        // expected ID of 1 relies on fresh numbering. In the first round there is nothing to
        // remove, which does no harm.
        QFile::remove(databasePath());
        testsupport::runSqliteShell(databasePath(), layout.arg(QString::fromUtf8(c.extra)));
        QString tooltip;
        bool insertEnabled = false;
        QString refused;
        QTimer act;
        act.setSingleShot(true);
        QObject::connect(&act, &QTimer::timeout, [&] {
            QToolButton *insert = Form1->DBNavigator1->button(TDBNavigator::nbInsert);
            insertEnabled = insert->isEnabled();
            tooltip = insert->toolTip();
            // Only 项目 is filled in; the other values of the stored row "1|新|无|0" come from the
            // numbering and the column defaults.
            if (insertEnabled) {
                Form1->DBNavigator1->click(TDBNavigator::nbInsert);
                Form1->Table2->fieldByName(QStringLiteral("项目"))->setText(QStringLiteral("新"));
                Form1->DBNavigator1->click(TDBNavigator::nbPost);
            } else {
                // Asks the table directly, past the disabled button, to show that the refusal is
                // the table's own and carries the same sentence as the tooltip.
                try {
                    Form1->Table2->append();
                } catch (const EDatabaseError &error) {
                    refused = error.message();
                }
            }
            Form1->close();
        });
        act.start(0);
        int argc = 1;
        EXPECT_EQ(forms::runProgram(argc, programArgv, startReportpad), 0);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
        EXPECT_EQ(insertEnabled, *c.refusal == '\0');
        if (*c.refusal) {
            EXPECT_EQ(tooltip, QString::fromUtf8(c.refusal));
            EXPECT_EQ(refused, QString::fromUtf8(c.refusal));
        }
        // With no rows the shell prints nothing, which matches the empty text of the refused case.
        EXPECT_EQ(testsupport::runSqliteShell(databasePath(), QStringLiteral("SELECT ID, 项目, 备注, 等级 FROM item;"))
                      .trimmed(),
                  QString::fromUtf8(c.stored));
    }
}

} // namespace
