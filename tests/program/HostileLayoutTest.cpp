#include "ProgramFixture.h"

#include "PageInspector.h"

#include <cmath>
#include <limits>

namespace {

// Layout rows are the user's data: no name in 项目 is ever interpreted, and no place crashes
// the report, however far off the paper it lies.
struct HostileName {
    const char *label;
    QString name;
};

class HostileLayout : public ProgramFixture, public testing::WithParamInterface<HostileName> {};

TEST_P(HostileLayout, NamesAreLookedUpNeverInterpretedAndUnknownOnesPrintNothing)
{
    LayoutRow hostile;
    hostile.item = GetParam().name;
    hostile.com = 30;
    hostile.content = QStringLiteral("末行");
    start({hostile});
    Form1->Button1->click();

    ASSERT_EQ(previews.documents.size(), 1u);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    // Only the design-time element prints, at its own place (项目 of the last row: the name
    // itself, as plain text); the two new elements at (30, 30) px find no field of that name and
    // print nothing.
    const double newElementMm = 10.0 + 30 * 25.4 / 96.0;
    for (const reporting::RecordedText &t : reporting::recordedTexts(lastPage())) {
        EXPECT_GT(std::abs(t.topLeft.x() - newElementMm), 1.0) << t.text.toStdString();
    }
    // The table is intact: one row, as stored.
    const auto rows = database->query(QStringLiteral("SELECT \"项目\" FROM item"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileLayout,
    testing::Values(HostileName{"Quotes", QStringLiteral("内容\" OR \"1\"=\"1")},
                    HostileName{"SingleQuotes", QStringLiteral("'; DROP TABLE item; --")},
                    HostileName{"Brackets", QStringLiteral("[内容]")},
                    HostileName{"SqlWords", QStringLiteral("SELECT * FROM item")},
                    HostileName{"ControlCharacters", QStringLiteral("com\t\n\r\x01")},
                    HostileName{"OutsideTheBasicPlane", QStringLiteral("😀𠀀")}),
    [](const testing::TestParamInfo<HostileName> &info) { return std::string(info.param.label); });

TEST_F(ProgramFixture, ElementsFarOffThePaperAtTheIntegerLimitsCrashNothing)
{
    const qint32 limits[] = {std::numeric_limits<qint32>::min(), -1000, 5000, std::numeric_limits<qint32>::max()};
    std::vector<LayoutRow> rows;
    for (qint32 com : limits) {
        LayoutRow r;
        r.item = QStringLiteral("内容");
        r.com = com;
        r.content = QStringLiteral("远");
        rows.push_back(r);
    }
    LayoutRow onPaper;
    onPaper.item = QStringLiteral("com");
    onPaper.com = 50;
    rows.push_back(onPaper);
    start(rows);
    Form1->Button1->click();

    ASSERT_EQ(previews.documents.size(), 1u);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    // The row on the paper still prints its place: the last row's com, 50.
    EXPECT_EQ(reporting::PageInspector(lastPage()).strings().count(QStringLiteral("50")), 2);
}

} // namespace
