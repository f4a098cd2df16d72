#include "TableFixture.h"

#include "Session.h"
#include "ShellMadeDatabase.h"
#include "SqliteShell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A database made with the sqlite3 shell, as a user makes one, under alias 报表.
using ShellMadeTable = ShellMadeDatabase;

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

// The layout table as a user makes it at the shell, with one row whose `column` holds what
// another tool stored there: a value of another storage class than its field's kind.
struct StoredCase {
    const char *label;
    const char *column;
    const char *stored;  // an SQL literal
    const char *shown;   // what the cell shows
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.label;
}

class StoredValues : public ShellMadeTable, public testing::WithParamInterface<StoredCase> {
protected:
    void makeRow()
    {
        make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), "
                            "com INTEGER, line INTEGER, \"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL);"
                            "INSERT INTO item VALUES (1, 'Name', 40, 7, 'x', 0);"
                            "UPDATE item SET \"%1\" = %2;")
                 .arg(QString::fromUtf8(GetParam().column), QString::fromUtf8(GetParam().stored)));
    }
    // Every column as stored, byte for byte, with its storage class.
    QString storedRow()
    {
        return select(QStringLiteral("SELECT typeof(项目), hex(项目), typeof(com), quote(com), typeof(line), "
                                     "quote(line), typeof(内容), hex(内容), typeof(是否打印), quote(是否打印) FROM item;"));
    }
    // A field other than the case's own, for an edit that must leave the case's value alone.
    QString otherField() const
    {
        return QString::fromUtf8(GetParam().column) == QStringLiteral("内容") ? QStringLiteral("项目")
                                                                              : QStringLiteral("内容");
    }
    // storedRow() without the other field's two columns.
    std::string untouched(const QString &row) const
    {
        QStringList parts = row.split(QLatin1Char('|'));
        parts.remove(otherField() == QStringLiteral("项目") ? 0 : 6, 2);
        return parts.join(QLatin1Char('|')).toStdString();
    }
};

// A value of another kind shows as stored, survives a post of another field byte for byte, and
// does not make the row look changed by another user to a post or a delete.
TEST_P(StoredValues, ShowAsStoredAndStayWhenOtherFieldsArePosted)
{
    makeRow();
    const QString before = storedRow();
    auto opened = table();
    opened->open();
    TField *field = opened->fieldByName(QString::fromUtf8(GetParam().column));
    EXPECT_EQ(field->displayText(), QString::fromUtf8(GetParam().shown));

    opened->edit();
    opened->fieldByName(otherField())->setValue(QStringLiteral("改"));
    opened->post();
    EXPECT_EQ(untouched(storedRow()), untouched(before));
    EXPECT_EQ(field->displayText(), QString::fromUtf8(GetParam().shown));

    // Opening the cell's editor and leaving it as it shows is no change either.
    opened->edit();
    field->setText(QString::fromUtf8(GetParam().shown));
    EXPECT_FALSE(opened->modified());
    opened->cancel();

    opened->deleteRecord();
    EXPECT_EQ(select(QStringLiteral("SELECT count(*) FROM item;")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValues,
    testing::Values(StoredCase{"TextInInteger", "com", "'abc'", "abc"},
                    StoredCase{"HexLookingTextInInteger", "com", "'0x1F'", "0x1F"},
                    StoredCase{"RealInInteger", "com", "1.5", "1.5"},
                    StoredCase{"HugeRealInInteger", "com", "1e308", "1.0e+308"},
                    StoredCase{"BlobInInteger", "line", "x'00ff'", "2 bytes"},
                    StoredCase{"TwoInBoolean", "是否打印", "2", "2"},
                    StoredCase{"TextInBoolean", "是否打印", "'x'", "x"},
                    StoredCase{"BlobInString", "项目", "x'414243'", "3 bytes"},
                    StoredCase{"NotUtf8InString", "内容", "CAST(x'41ff42' AS TEXT)", "A\xEF\xBF\xBD" "B"}),
    [](const auto &info) { return std::string(info.param.label); });

// Typing over such a value is checked like any typing; what the field takes is written in the
// field's own form.
TEST_F(ShellMadeTable, TypingOverAStoredValueOfAnotherKind)
{
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, com INTEGER, 是否打印 BOOLEAN NOT NULL);"
                        "INSERT INTO item VALUES (1, 'abc', 2);"));
    auto opened = table();
    opened->open();
    TField *com = opened->fieldByName(QStringLiteral("com"));
    // A report still reads the numbers the database makes of them.
    EXPECT_EQ(com->asInteger(), 0);
    EXPECT_TRUE(opened->fieldByName(QStringLiteral("是否打印"))->asBoolean());
    opened->edit();
    EXPECT_EQ(errorOf([&] { com->setText(QStringLiteral("abd")); }),
              QStringLiteral("'abd' is not a valid integer for field 'com'"));
    com->setText(QStringLiteral("12"));
    opened->post();
    EXPECT_EQ(select(QStringLiteral("SELECT typeof(com), com, typeof(是否打印), 是否打印 FROM item;")),
              QStringLiteral("integer|12|integer|2"));
}

// A post writes the fields the user changed and no other: a trigger that watches one column
// (an audit log, say) hears nothing of an edit of another.
TEST_F(ShellMadeTable, APostWritesOnlyTheChangedFields)
{
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 VARCHAR(50), com INTEGER);"
                        "CREATE TABLE audit (what TEXT);"
                        "INSERT INTO item VALUES (1, 'a', 5);"
                        "CREATE TRIGGER com_changed AFTER UPDATE OF com ON item BEGIN "
                        "INSERT INTO audit VALUES ('com ' || old.com || ' -> ' || new.com); END;"));
    auto opened = table();
    opened->open();
    opened->edit();
    opened->fieldByName(QStringLiteral("项目"))->setValue(QStringLiteral("b"));
    opened->post();
    opened->edit();
    opened->fieldByName(QStringLiteral("com"))->setValue(6);
    opened->post();
    EXPECT_EQ(select(QStringLiteral("SELECT group_concat(what, ';') FROM audit;")), QStringLiteral("com 5 -> 6"));
}

// A write the table itself turns away (a trigger that ignores it) is not blamed on another user.
TEST_F(ShellMadeTable, AWriteATriggerIgnoresIsNotBlamedOnAnotherUser)
{
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, com INTEGER);"
                        "INSERT INTO item VALUES (1, 5);"
                        "CREATE TRIGGER frozen_update BEFORE UPDATE ON item BEGIN SELECT RAISE(IGNORE); END;"
                        "CREATE TRIGGER frozen_delete BEFORE DELETE ON item BEGIN SELECT RAISE(IGNORE); END;"));
    auto opened = table();
    opened->open();
    opened->edit();
    opened->fieldByName(QStringLiteral("com"))->setValue(6);
    EXPECT_EQ(errorOf([&] { opened->post(); }),
              QStringLiteral("Table2: the database did not take the change to the row with ID 1 (a rule of the "
                             "table, such as a trigger or a row policy, turned it away); your changes are kept in "
                             "the editor"));
    EXPECT_EQ(opened->state(), DataSetState::Edit);
    opened->cancel();
    EXPECT_EQ(errorOf([&] { opened->deleteRecord(); }),
              QStringLiteral("Table2: the database did not take the deletion of the row with ID 1 (a rule of the "
                             "table, such as a trigger or a row policy, turned it away)"));
    EXPECT_EQ(select(QStringLiteral("SELECT ID, com FROM item;")), QStringLiteral("1|5"));
}

// Columns a new row leaves empty get the defaults the table gives them, also one the grid does
// not show, and a NOT NULL column with a default asks nothing of the user.
TEST_F(ShellMadeTable, NewRowsGetTheTablesDefaults)
{
    make(QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 VARCHAR(50), com INTEGER DEFAULT 40, "
                        "备注 TEXT DEFAULT '无', 等级 INTEGER NOT NULL DEFAULT 0);"));
    auto opened = table();
    opened->open();
    EXPECT_FALSE(opened->fieldByName(QStringLiteral("等级"))->required());
    opened->append();
    opened->fieldByName(QStringLiteral("项目"))->setValue(QStringLiteral("内容"));
    opened->post();
    EXPECT_EQ(select(QStringLiteral("SELECT ID, 项目, com, 备注, 等级 FROM item;")), QStringLiteral("1|内容|40|无|0"));
    EXPECT_EQ(opened->fieldByName(QStringLiteral("备注"))->displayText(), QStringLiteral("无"));
}

// Columns that take the row ID's names do not hide rows or send a post to the wrong one; with
// all three names taken and no INTEGER PRIMARY KEY, the table is refused.
TEST_F(ShellMadeTable, ColumnsNamedLikeTheRowId)
{
    make(QStringLiteral("CREATE TABLE item (ID INT, rowid INTEGER, _rowid_ TEXT, com INTEGER);"
                        "INSERT INTO item VALUES (1, 1, 'a', 10), (2, 1, 'a', 20), (3, 1, 'a', 30);"));
    {
        auto opened = table();
        opened->open();
        opened->last();
        EXPECT_EQ(opened->fieldByName(QStringLiteral("com"))->asInteger(), 30);
        opened->prior();
        opened->edit();
        opened->fieldByName(QStringLiteral("com"))->setValue(21);
        opened->post();
    }
    EXPECT_EQ(select(QStringLiteral("SELECT group_concat(com) FROM item;")), QStringLiteral("10,21,30"));

    make(QStringLiteral("CREATE TABLE hidden (rowid INTEGER, _rowid_ INTEGER, oid INTEGER);"));
    auto refused = table();
    refused->setTableName(QStringLiteral("hidden"));
    EXPECT_EQ(errorOf([&] { refused->open(); }),
              QStringLiteral("Table2: table 'hidden' in the database file %1 of alias '报表' has columns named rowid, "
                             "_rowid_ and oid and no INTEGER PRIMARY KEY, so this program cannot tell its rows apart")
                  .arg(path()));
}

// A key the program numbers that has reached the largest number there is leaves no number
// for a new row: refused, nothing written.
TEST_F(ShellMadeTable, NoKeyLeftForANewRow)
{
    make(QStringLiteral("CREATE TABLE item (ID INT PRIMARY KEY, com INTEGER);"
                        "INSERT INTO item VALUES (9223372036854775807, 1);"));
    auto opened = table();
    opened->open();
    opened->append();
    opened->fieldByName(QStringLiteral("com"))->setValue(2);
    EXPECT_EQ(errorOf([&] { opened->post(); }),
              QStringLiteral("Table2: the new row could not be written: no ID is left for a new row: field 'ID' "
                             "already holds the largest number there is, 9223372036854775807"));
    EXPECT_EQ(select(QStringLiteral("SELECT count(*), typeof(max(ID)) FROM item;")), QStringLiteral("1|integer"));
}

} // namespace
