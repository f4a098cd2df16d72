// A walk over a table's rows in one read transaction: a report printed from it shows the table
// as it was at one moment, whatever another program commits half-way through the walk.

#include "TableFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

class ReadSnapshots : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override
    {
        const std::vector<LayoutRow> rows = {row(QStringLiteral("a"), 1), row(QStringLiteral("b"), 2),
                                             row(QStringLiteral("c"), 3), row(QStringLiteral("d"), 4)};
        // On a file with a rollback journal another program could not commit while the walk
        // reads; a WAL file lets it, as a server does.
        fixture = GetParam() == Driver::Sqlite ? std::make_unique<TableFixture>(rows, testsupport::Journal::Wal)
                                               : std::make_unique<TableFixture>(Driver::Postgres, rows);
    }

    // 项目 of every row from the first to the end; `halfWay` runs once the second row is read.
    static QStringList walk(TTable &table, const std::function<void()> &halfWay = {})
    {
        QStringList walked;
        table.first();
        while (!table.eof()) {
            walked.append(field(table, "项目").asString());
            if (walked.size() == 2 && halfWay) {
                halfWay();
            }
            table.next();
        }
        return walked;
    }

    // Another program changes a row still to come, deletes one and adds one.
    void changeElsewhere() const
    {
        fixture->exec(QStringLiteral("UPDATE item SET \"项目\" = 'changed' WHERE \"ID\" = 3"));
        fixture->exec(QStringLiteral("DELETE FROM item WHERE \"ID\" = 4"));
        fixture->exec(QStringLiteral("INSERT INTO item (\"项目\", com, \"是否打印\") VALUES ('added', 5, TRUE)"));
    }

    std::unique_ptr<TableFixture> fixture;
};

TEST_P(ReadSnapshots, AChangeCommittedHalfWayShowsInNoRowOfTheWalkAndInTheNextWalk)
{
    auto view = fixture->openTable(QStringLiteral("Table1"));
    QStringList walked;
    {
        const TDataSet::ReadSnapshot snapshot(*view);
        walked = walk(*view, [&] { changeElsewhere(); });
    }
    EXPECT_EQ(walked, QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(walk(*view), QStringList({u"a"_s, u"b"_s, u"changed"_s, u"added"_s}));
}

// Without the snapshot each row is read on its own: the walk shows the change half-way. This
// is what the snapshot is for, and it shows that the fixture's change really lands mid-walk.
TEST_P(ReadSnapshots, WithoutOneEachRowIsReadAsItIsThen)
{
    auto view = fixture->openTable(QStringLiteral("Table1"));
    EXPECT_EQ(walk(*view, [&] { changeElsewhere(); }), QStringList({u"a"_s, u"b"_s, u"changed"_s, u"added"_s}));
}

// A post of the same view ends the snapshot rather than failing inside it; a snapshot of a
// view closed meanwhile ends with the connection.
TEST_P(ReadSnapshots, APostOrACloseInsideEndsItQuietly)
{
    auto view = fixture->openTable(QStringLiteral("Table1"));
    {
        const TDataSet::ReadSnapshot snapshot(*view);
        view->first();
        view->edit();
        field(*view, "项目").setText(QStringLiteral("posted"));
        view->post();
        EXPECT_EQ(fixture->stored().front().value(1).toString(), QStringLiteral("posted"));
        changeElsewhere();
        EXPECT_EQ(walk(*view), QStringList({u"posted"_s, u"b"_s, u"changed"_s, u"added"_s}));
    }
    {
        const TDataSet::ReadSnapshot snapshot(*view);
        view->first();
        view->close();
    }
    view->open();
    EXPECT_EQ(walk(*view).size(), 4);
}

TEST(ReadSnapshot, OfAClosedTableIsRefusedNamingIt)
{
    TableFixture fixture;
    auto view = fixture.table(QStringLiteral("Table1"));
    EXPECT_EQ(errorOf([&] { const TDataSet::ReadSnapshot snapshot(*view); }),
              QStringLiteral("Cannot read its rows in one transaction: Table1 is not open"));
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, ReadSnapshots, allDrivers,
                         [](const auto &info) { return driverName(info.param); });

} // namespace
