// Texts far longer than anything shows of them: rows read for browsing hold their start, and
// whatever writes, compares or hands a value out gets it whole.
#include "TableFixture.h"

#include "Session.h"
#include "SqliteShell.h"
#include "SqliteTextStarts_p.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int StartBytes = db::sqlite::TextStarts::StartBytes;

// `count` times `unit`, as the sqlite3 shell makes it (SQL text).
QString shellRepeat(const QString &unit, int count)
{
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', '%2')").arg(count).arg(unit);
}

// A database made with the sqlite3 shell, as a user makes one (rollback journal), under
// alias 报表; row 2's 内容 holds `longText()`, far past what a row read for browsing holds.
class LongText : public testing::Test {
protected:
    // A new database file named `name` in the test's folder; the alias points at it.
    void make(const QString &sql, const QString &name = QStringLiteral("layout"))
    {
        ASSERT_TRUE(dir.isValid());
        file = name + QStringLiteral(".sqlite");
        shell(sql);
        QFile config(dir.filePath(QStringLiteral("databases.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[报表]\npath=%1\n").arg(file).toUtf8());
        config.close();
        session = std::make_unique<db::Session>(config.fileName());
    }

    // The usual table, `options` after its definition (WITHOUT ROWID), `pragma` before it.
    void makeItems(const QString &name = QStringLiteral("layout"), const QString &options = {},
                   const QString &pragma = {})
    {
        make(pragma
             + QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, 项目 TEXT, com INT, 内容 TEXT, "
                              "是否打印 BOOL NOT NULL DEFAULT 0)%1;"
                              "INSERT INTO item (ID, 项目, com, 内容) VALUES (1, 'a', 1, 'short');"
                              "INSERT INTO item (ID, 项目, com, 内容) VALUES (2, 'b', 2, 'A' || %2 || 'Z');")
                   .arg(options, shellRepeat(QStringLiteral("长"), 100000)),
             name);
    }

    static QString longText() { return QStringLiteral("A") + QString(100000, u'长') + QStringLiteral("Z"); }

    std::unique_ptr<TTable> openTable()
    {
        auto table = std::make_unique<TTable>();
        table->setObjectName(QStringLiteral("Table2"));
        table->setSession(session.get());
        table->setDatabaseName(QStringLiteral("报表"));
        table->setTableName(QStringLiteral("item"));
        table->open();
        return table;
    }

    QString shell(const QString &sql) { return testsupport::runSqliteShell(path(), sql).trimmed(); }
    QString path() const { return dir.filePath(file); }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<db::Session> session;
};

// Browsing holds the start; an edit works on the whole value and a post writes all of it, also
// when another field is what changed.
TEST_F(LongText, BrowsingHoldsTheStartAndPostsWriteTheWholeValue)
{
    makeItems();
    auto table = openTable();
    table->last();
    TField *content = table->fieldByName(QStringLiteral("内容"));
    bool whole = true;
    const QString start = content->displayStart(&whole);
    EXPECT_FALSE(whole);
    EXPECT_TRUE(longText().startsWith(start));
    EXPECT_GT(start.size(), 5000); // far more than a grid cell or a line shows
    EXPECT_LT(start.size(), longText().size());
    EXPECT_FALSE(content->isNull());

    table->edit();
    table->fieldByName(QStringLiteral("com"))->setValue(5);
    table->post();
    EXPECT_EQ(shell(QStringLiteral("SELECT com, length(内容), substr(内容, -2) FROM item WHERE ID = 2;")),
              QStringLiteral("5|100002|长Z"));

    table->edit();
    EXPECT_EQ(content->value().toString(), longText());
    content->setValue(content->value().toString() + QStringLiteral("尾"));
    table->post();
    EXPECT_EQ(shell(QStringLiteral("SELECT length(内容), substr(内容, 1, 2), substr(内容, -2) FROM item WHERE ID = 2;")),
              QStringLiteral("100003|A长|Z尾"));
    // Read again after the post: held as its start, whole when asked.
    content->displayStart(&whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(content->displayText(), longText() + QStringLiteral("尾"));
}

// Another program changes the long value: a post or delete that names the value as read is
// refused, whether the change came before the edit began or while it went on, and the other
// program's value stays. A change past the start that keeps the size is taken into the edit,
// so it is not lost either.
TEST_F(LongText, AnotherProgramsChangeOfALongValueIsNotOverwritten)
{
    enum When { BeforeEdit, WhileEditing };
    struct Case {
        const char *label;
        When when;
        bool remove;
        const char *change; // SQL for the other program
        const char *stored; // length and last characters of 内容 afterwards
    };
    const Case cases[] = {
        {"AppendedBeforeEditThenPost", BeforeEdit, false, "UPDATE item SET 内容 = 内容 || '!' WHERE ID = 2;", "2|100003|Z!"},
        {"AppendedWhileEditingThenPost", WhileEditing, false, "UPDATE item SET 内容 = 内容 || '!' WHERE ID = 2;",
         "2|100003|Z!"},
        {"AppendedBeforeDelete", BeforeEdit, true, "UPDATE item SET 内容 = 内容 || '!' WHERE ID = 2;", "2|100003|Z!"},
        {"EndChangedWhileEditingThenDelete", WhileEditing, true,
         "UPDATE item SET 内容 = substr(内容, 1, 100001) || 'Y' WHERE ID = 2;", "2|100002|长Y"},
        {"StartChangedBeforeEditThenPost", BeforeEdit, false, "UPDATE item SET 内容 = 'B' || substr(内容, 2) WHERE ID = 2;",
         "2|100002|长Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        makeItems(QString::fromUtf8(c.label));
        auto table = openTable();
        table->last();
        if (c.when == WhileEditing) {
            table->edit();
        }
        shell(QString::fromUtf8(c.change));
        if (c.remove) {
            EXPECT_EQ(errorOf([&] { table->deleteRecord(); }),
                      QStringLiteral("The row with ID 2 was changed by another user since it was read; "
                                     "it was not deleted"));
        } else {
            table->edit();
            table->fieldByName(QStringLiteral("com"))->setValue(9);
            EXPECT_EQ(errorOf([&] { table->post(); }),
                      QStringLiteral("The row with ID 2 was changed by another user since it was read; "
                                     "your changes are kept in the editor"));
        }
        EXPECT_EQ(shell(QStringLiteral("SELECT com, length(内容), substr(内容, -2) FROM item WHERE ID = 2;")),
                  QString::fromUtf8(c.stored));
    }

    SCOPED_TRACE("ChangedInsideKeepingItsSize");
    makeItems(QStringLiteral("inside"));
    auto table = openTable();
    table->last();
    shell(QStringLiteral("UPDATE item SET 内容 = substr(内容, 1, 90000) || '中' || substr(内容, 90002) WHERE ID = 2;"));
    table->edit();
    table->fieldByName(QStringLiteral("com"))->setValue(9);
    table->post();
    EXPECT_EQ(shell(QStringLiteral("SELECT com, length(内容), instr(内容, '中') FROM item WHERE ID = 2;")),
              QStringLiteral("9|100002|90001"));
}

// Reading a long row through its start, and reading it whole, leaves no lock: with a rollback
// journal another program's commit needs every reader gone, and the shell does not wait.
TEST_F(LongText, ReadingALongRowLeavesNoLock)
{
    makeItems();
    ASSERT_EQ(shell(QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("delete"));
    auto table = openTable();
    const auto otherProgramWrites = [&] {
        return shell(QStringLiteral("UPDATE item SET com = com + 1 WHERE ID = 1; SELECT com FROM item WHERE ID = 1;"));
    };
    table->last();
    EXPECT_EQ(otherProgramWrites(), QStringLiteral("2"));
    EXPECT_EQ(table->fieldByName(QStringLiteral("内容"))->displayText().size(), longText().size());
    EXPECT_EQ(otherProgramWrites(), QStringLiteral("3"));
    table->first();
    table->moveBy(1);
    EXPECT_EQ(otherProgramWrites(), QStringLiteral("4"));
}

// Where the start cannot be read from the file's bytes (a table without row IDs, a file in
// UTF-16) long values read whole as before, and a post keeps them whole.
TEST_F(LongText, TablesWithoutRowIdsAndUtf16FilesReadLongValuesWhole)
{
    struct Case {
        const char *label;
        const char *options;
        const char *pragma;
    };
    for (const Case &c : {Case{"WithoutRowid", " WITHOUT ROWID", ""},
                          Case{"Utf16", "", "PRAGMA encoding = 'UTF-16le';"}}) {
        SCOPED_TRACE(c.label);
        makeItems(QString::fromUtf8(c.label), QString::fromUtf8(c.options), QString::fromUtf8(c.pragma));
        auto table = openTable();
        table->last();
        bool whole = false;
        EXPECT_EQ(table->fieldByName(QStringLiteral("内容"))->displayStart(&whole), longText());
        EXPECT_TRUE(whole);
        table->edit();
        table->fieldByName(QStringLiteral("com"))->setValue(5);
        table->post();
        EXPECT_EQ(shell(QStringLiteral("SELECT com, length(内容), substr(内容, -2) FROM item WHERE ID = 2;")),
                  QStringLiteral("5|100002|长Z"));
    }
}

// The start ends at a whole character wherever the byte limit falls in one, for characters of
// two, three and four bytes in UTF-8; the value read whole is the text stored.
TEST_F(LongText, TheStartEndsAtAWholeCharacter)
{
    struct Case {
        QString character;
        int bytes;
    };
    const Case characters[] = {{QStringLiteral("é"), 2}, {QStringLiteral("长"), 3}, {QStringLiteral("𠀀"), 4}};
    QString sql = QStringLiteral("CREATE TABLE item (ID INTEGER PRIMARY KEY, 内容 TEXT);");
    QList<QString> expected;
    for (const Case &c : characters) {
        // So many ASCII letters first that the limit falls at each byte of a character.
        for (int letters = 0; letters < c.bytes; ++letters) {
            const int count = StartBytes / c.bytes + 10;
            expected.append(QString(letters, u'a') + c.character.repeated(count));
            sql += QStringLiteral("INSERT INTO item (内容) VALUES ('%1' || %2);")
                       .arg(QString(letters, u'a'), shellRepeat(c.character, count));
        }
    }
    make(sql);
    auto table = openTable();
    TField *content = table->fieldByName(QStringLiteral("内容"));
    for (const QString &text : expected) {
        SCOPED_TRACE(text.left(4).toStdString());
        ASSERT_FALSE(table->eof());
        bool whole = true;
        const QString start = content->displayStart(&whole);
        EXPECT_FALSE(whole);
        EXPECT_TRUE(text.startsWith(start)) << "ends with U+" << std::hex << int(start.back().unicode());
        EXPECT_FALSE(start.contains(QChar::ReplacementCharacter));
        EXPECT_GT(start.toUtf8().size(), StartBytes - 4);
        EXPECT_LE(start.toUtf8().size(), StartBytes);
        EXPECT_EQ(content->value().toString(), text);
        table->next();
    }
}

} // namespace
