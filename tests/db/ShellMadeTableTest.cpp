#include "TableFixture.h"

#include "Session.h"
#include "SqliteShell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A database made with the sqlite3 shell, as a user makes one, under alias 报表.
class ShellMadeTable : public testing::Test {
protected:
    void make(const QString &sql)
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::runSqliteShell(path(), sql);
        QFile config(dir.filePath(QStringLiteral("databases.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[报表]\npath=layout.sqlite\n");
        config.close();
        session = std::make_unique<db::Session>(config.fileName());
    }

    std::unique_ptr<TTable> table(const QString &name = QStringLiteral("Table2"))
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(name);
        table->setSession(session.get());
        table->setDatabaseName(QStringLiteral("报表"));
        table->setTableName(QStringLiteral("item"));
        return table;
    }

    // Rows as the shell prints them: "a|b|c" lines.
    QString select(const QString &sql) { return testsupport::runSqliteShell(path(), sql).trimmed(); }

    QString path() const { return dir.filePath(QStringLiteral("layout.sqlite")); }

    QTemporaryDir dir;
    std::unique_ptr<db::Session> session;
};

// Kind and size of the field each declared type makes, by SQLite's own affinity rules.
TEST_F(ShellMadeTable, DeclaredTypesMakeFieldsBySqlitesRules)
{
    struct Expected {
        const char *column;
        const char *type;
        FieldKind kind;
        int size;
    };
    const Expected columns[] = {
        {"a", "INT", FieldKind::Integer, 0},
        {"b", "integer", FieldKind::Integer, 0},
        {"c", "BIGINT", FieldKind::Integer, 0},
        {"d", "SmallInt", FieldKind::Integer, 0},
        {"e", "TINYINT", FieldKind::Integer, 0},
        {"f", "MEDIUMINT", FieldKind::Integer, 0},
        {"g", "UNSIGNED BIG INT", FieldKind::Integer, 0},
        {"h", "VARCHAR(20)", FieldKind::String, 20},
        {"i", "varchar ( 30 )", FieldKind::String, 30},
        {"j", "CHAR(5)", FieldKind::String, 5},
        {"k", "NVARCHAR(7)", FieldKind::String, 7},
        {"l", "CHARACTER(9)", FieldKind::String, 9},
        {"m", "VARYING CHARACTER(11)", FieldKind::String, 11},
        {"n", "TEXT", FieldKind::String, 0},
        {"o", "clob", FieldKind::String, 0},
        {"p", "VARCHAR", FieldKind::String, 0},
        {"q", "BOOL", FieldKind::Boolean, 0},
        {"r", "boolean", FieldKind::Boolean, 0},
        {"s", "REAL", FieldKind::Other, 0},
        {"t", "NUMERIC", FieldKind::Other, 0},
        {"u", "DECIMAL(10,5)", FieldKind::Other, 0},
        {"v", "DATE", FieldKind::Other, 0},
        {"w", "BLOB", FieldKind::Other, 0},
        {"x", "DOUBLE", FieldKind::Other, 0},
        {"y", "", FieldKind::Other, 0},
    };
    QStringList definitions;
    for (const Expected &c : columns) {
        definitions.append(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.column), QString::fromUtf8(c.type)));
    }
    make(QStringLiteral("CREATE TABLE item (%1);").arg(definitions.join(QStringLiteral(", "))));
    auto opened = table();
    opened->open();
    ASSERT_EQ(opened->fields().size(), qsizetype(std::size(columns)));
    for (const Expected &c : columns) {
        const TField *field = opened->findField(QString::fromUtf8(c.column));
        ASSERT_NE(field, nullptr) << c.column;
        EXPECT_EQ(int(field->kind()), int(c.kind)) << c.column << " " << c.type;
        EXPECT_EQ(field->size(), c.size) << c.column << " " << c.type;
        EXPECT_EQ(field->readOnly(), c.kind == FieldKind::Other) << c.column << " " << c.type;
    }
}

// What an edit and a new row leave in the file: the columns of a kind as typed, the others as
// they were, and a key the program numbers where the database does not.
struct PostCase {
    const char *label;
    const char *schema;  // rows: one with ID 7 and com 1
    const char *check;   // the SELECT whose rows are compared, ordered
    const char *expected;
};

void PrintTo(const PostCase &c, std::ostream *os)
{
    *os << c.label;
}

class PostsOverShellMadeTables : public ShellMadeTable, public testing::WithParamInterface<PostCase> {};

TEST_P(PostsOverShellMadeTables, WriteTheFieldsOfAKindAndLeaveTheRest)
{
    make(QString::fromUtf8(GetParam().schema));
    auto opened = table();
    opened->open();
    opened->last();
    opened->edit();
    opened->fieldByName(QStringLiteral("com"))->setValue(30);
    opened->post();
    opened->append();
    opened->fieldByName(QStringLiteral("项目"))->setValue(QStringLiteral("新"));
    opened->fieldByName(QStringLiteral("是否打印"))->setValue(true);
    opened->post();
    // The new row is current and shows the key it was given.
    EXPECT_EQ(opened->fieldByName(QStringLiteral("ID"))->asInteger(), 8);
    EXPECT_EQ(select(QString::fromUtf8(GetParam().check)), QString::fromUtf8(GetParam().expected));

    opened->first();
    opened->deleteRecord();
    EXPECT_EQ(select(QStringLiteral("SELECT count(*) FROM item;")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostsOverShellMadeTables,
    testing::Values(
        PostCase{"OtherColumns",
                 "CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 TEXT, com INT, 是否打印 BOOL NOT NULL, "
                 "price REAL, picture BLOB, added DATE DEFAULT '2024-01-01');"
                 "INSERT INTO item VALUES (7, 'a', 1, 0, 2.5, x'0102', '2023-12-31');",
                 "SELECT ID, 项目, com, 是否打印, price, hex(picture), added FROM item ORDER BY ID;",
                 "7|a|30|0|2.5|0102|2023-12-31\n8|新||1|||2024-01-01"},
        PostCase{"WithoutRowid",
                 "CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 TEXT, com INT, 是否打印 BOOL NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO item VALUES (7, 'a', 1, 0);",
                 "SELECT ID, 项目, com, 是否打印 FROM item ORDER BY ID;", "7|a|30|0\n8|新||1"},
        PostCase{"IntKeyBesideTheRowid",
                 "CREATE TABLE item (ID INT PRIMARY KEY, 项目 TEXT, com INT, 是否打印 BOOL NOT NULL);"
                 "INSERT INTO item VALUES (7, 'a', 1, 0);",
                 "SELECT ID, 项目, com, 是否打印 FROM item ORDER BY ID;", "7|a|30|0\n8|新||1"},
        PostCase{"Generated",
                 "CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 TEXT, com INT, 是否打印 BOOL NOT NULL, "
                 "twice INT GENERATED ALWAYS AS (com * 2) STORED);"
                 "INSERT INTO item (ID, 项目, com, 是否打印) VALUES (7, 'a', 1, 0);",
                 "SELECT ID, com, twice FROM item ORDER BY ID;", "7|30|60\n8||"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ShellMadeTable, ReadOnlyColumnsShowAndRefuseValues)
{
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, com INT, price REAL, "
                        "twice INT GENERATED ALWAYS AS (com * 2));"
                        "INSERT INTO item (com, price) VALUES (4, 1e300);"));
    auto opened = table();
    opened->open();
    opened->edit();
    EXPECT_EQ(opened->fieldByName(QStringLiteral("price"))->displayText(), QStringLiteral("1.0e+300"));
    EXPECT_EQ(opened->fieldByName(QStringLiteral("twice"))->asInteger(), 8);
    for (const char *name : {"price", "twice", "ID"}) {
        EXPECT_EQ(errorOf([&] { opened->fieldByName(QString::fromUtf8(name))->setValue(1); }),
                  QStringLiteral("Field '%1' cannot be modified").arg(QString::fromUtf8(name)));
    }
}

// A TEXT column has no limit; a persistent field of size 50 over it keeps its own; a value
// longer than its field reads whole and is never cut.
TEST_F(ShellMadeTable, TextColumnsAndValuesLongerThanTheirField)
{
    const QString long76 = QString(76, QChar(u'长'));
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, note TEXT, 内容 VARCHAR(50));"
                        "INSERT INTO item (note, 内容) VALUES ('n', '%1');")
             .arg(long76));
    {
        auto browse = table();
        browse->open();
        EXPECT_EQ(browse->fieldByName(QStringLiteral("内容"))->displayText(), long76);
        browse->edit();
        browse->fieldByName(QStringLiteral("note"))->setValue(QString(5000, u'x'));
        browse->post();
    }
    EXPECT_EQ(select(QStringLiteral("SELECT length(note), length(内容) FROM item;")), QStringLiteral("5000|76"));

    auto report = table(QStringLiteral("Table1"));
    TStringField note;
    note.setFieldName(QStringLiteral("note"));
    note.setSize(50);
    note.setDataSet(report.get());
    report->open();
    report->edit();
    EXPECT_EQ(errorOf([&] { note.setValue(QString(51, u'y')); }),
              QStringLiteral("Value for field 'note' is 51 characters long; the field holds at most 50"));
    note.setValue(QString(50, u'y'));
    report->post();
    EXPECT_EQ(select(QStringLiteral("SELECT length(note) FROM item;")), QStringLiteral("50"));
}

} // namespace
