/*
 * Checks that a LayoutDatabase fixture holds the rows it was built from, in the journal mode asked
 * for. Each test writes a file through the fixture and reads it back with plain SQL, so what is
 * compared is what was really stored. The parameterised suite runs once per journal kind; the
 * plain tests cover NULLs and an existing file.
 */
#include "LayoutDatabase.h"

#include "EDatabaseError.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using testsupport::LayoutDatabase;

using testsupport::Journal;

struct JournalCase {
    Journal journal;
    const char *pragma;  // what SQLite reports as the file's journal mode
    const char *stored;  // what the file's header says
};

class LayoutDatabaseKinds : public testing::TestWithParam<JournalCase> {};

// The shell's file keeps SQLite's default rollback journal and the tool's is WAL: each kind of
// fixture is what its name says, and making it leaves no journal file behind.
TEST_P(LayoutDatabaseKinds, HoldsTheRowsAndAnAliasThatResolvesToTheFile)
{
    const std::vector<LayoutRow> rows = LayoutTable::sampleRows();
    LayoutDatabase database(rows, GetParam().journal);
    // The header and the folder are looked at before anything opens the database, because opening
    // a WAL file makes its side files appear.
    EXPECT_EQ(database.storedJournalMode().toStdString(), std::string(GetParam().stored));
    EXPECT_EQ(database.otherFiles().join(u' ').toStdString(), "");
    const auto session = database.session();
    EXPECT_EQ(session->config().resolve(QStringLiteral("报表")).setting(QStringLiteral("path")), database.databasePath());

    const QList<QVariantList> stored = database.query(
        QStringLiteral("SELECT ID, \"项目\", com, line, \"内容\", \"是否打印\" FROM item ORDER BY ID"));
    // Fatal on a mismatch, since the loop indexes stored[i] for every given row.
    ASSERT_EQ(stored.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i][0].toLongLong(), qint64(i + 1));
        // The dereferences count on sampleRows() setting item, com and content in every row.
        EXPECT_EQ(stored[i][1].toString(), *rows[i].item);
        EXPECT_EQ(stored[i][2].toInt(), *rows[i].com);
        EXPECT_EQ(stored[i][4].toString(), *rows[i].content);
        // SQLite has no boolean type, so the flag comes back as 1 or 0.
        EXPECT_EQ(stored[i][5].toInt(), rows[i].print ? 1 : 0);
    }
    EXPECT_EQ(database.query(QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString(),
              QString::fromLatin1(GetParam().pragma));
}

INSTANTIATE_TEST_SUITE_P(Journals, LayoutDatabaseKinds,
                         testing::Values(JournalCase{Journal::Rollback, "delete", "rollback"},
                                         JournalCase{Journal::Wal, "wal", "wal"}),
                         [](const auto &info) { return std::string(testsupport::journalName(info.param.journal)); });

TEST(LayoutDatabase, NullsStayNull)
{
    LayoutDatabase database({LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}});
    const QList<QVariantList> stored =
        database.query(QStringLiteral("SELECT \"项目\", com, line, \"内容\", \"是否打印\" FROM item"));
    ASSERT_EQ(stored.size(), 1);
    // Columns 0 to 3 are the optional ones; NULL reads back as an invalid QVariant, whereas an
    // empty string or 0 would be valid.
    for (int column = 0; column < 4; ++column) {
        EXPECT_FALSE(stored[0][column].isValid()) << column;
    }
    EXPECT_EQ(stored[0][4].toInt(), 0);
}

TEST(LayoutDatabase, CreatingOverAnExistingFileIsRefusedAndLeavesItAlone)
{
    LayoutDatabase database({LayoutTable::sampleRows().front()});
    try {
        LayoutTable::createLayoutDatabase(database.databasePath(), LayoutTable::sampleRows());
        FAIL() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.message().contains(database.databasePath())) << error.message().toStdString();
    }
    // Still the single row from the fixture: the refused call neither replaced it nor added to it.
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM item")).value(0).value(0).toInt(), 1);
}
