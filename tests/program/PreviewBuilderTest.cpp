#include "ProgramFixture.h"

#include "PageInspector.h"
#include "PageListener.h"
#include "PagePainter.h"
#include "ReportOutput.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>

#include <QRegularExpression>

namespace {

using namespace Qt::StringLiterals;
using reporting::RecordedText;

// The band's top-left corner lies at the page's margins: 10 mm from the left and top edges.
constexpr double BandLeftMm = 10.0;
constexpr double BandTopMm = 10.0;
// One screen pixel at 96 pixels per inch.
constexpr double MmPerPixel = 25.4 / 96.0;

QList<RecordedText> textsOf(const reporting::Page &page, const QString &text)
{
    QList<RecordedText> found;
    for (const RecordedText &t : reporting::recordedTexts(page)) {
        if (t.text == text) {
            found.append(t);
        }
    }
    return found;
}

class PreviewBuilder : public ProgramFixture {
protected:
    void SetUp() override {}
    void click() { Form1->Button1->click(); }
};

TEST_F(PreviewBuilder, PlacesBothElementsOfARowAtComPixelsFromTheBandCornerWhateverLineHolds)
{
    start({row(u"内容"_s, 100).line(500).content(u"标题"_s)});
    Form2->QuickRep1->setPixelsPerInch(96);
    click();

    ASSERT_EQ(previews.documents.size(), 1u);
    ASSERT_EQ(previews.documents.back().pages.size(), 1);
    // The design-time element prints 项目 of the last row, "内容"; the two new ones print 内容.
    const QList<RecordedText> placed = textsOf(lastPage(), QStringLiteral("标题"));
    ASSERT_EQ(placed.size(), 2) << reporting::PageInspector(lastPage()).strings().join(u',').toStdString();
    for (const RecordedText &t : placed) {
        EXPECT_NEAR(t.topLeft.x(), BandLeftMm + 100 * MmPerPixel, 0.05);
        EXPECT_NEAR(t.topLeft.y(), BandTopMm + 100 * MmPerPixel, 0.05);
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
}

TEST_F(PreviewBuilder, EveryElementPrintsItsFieldFromTheLastRow)
{
    start({
        row(u"内容"_s, 40).line(1).content(u"第一行"_s),
        row(u"com"_s, 120).line(2).content(u"第二行"_s),
        row(u"COM"_s, 200).line(3).content(u"第三行"_s),  // letter case does not matter
        row(u""_s, 280).line(4).content(u"第四行"_s),     // an empty name prints nothing
        row(u"没有"_s, 360).line(5).content(u"第五行"_s),  // neither does an unknown one
        row(u"项目"_s, 440).line(6).content(u"最后一行"_s),
    });
    click();

    const QStringList strings = reporting::PageInspector(lastPage()).strings();
    // Two elements per row; the last row's 内容 is "最后一行", its com 440, its 项目 "项目".
    EXPECT_EQ(strings.count(QStringLiteral("最后一行")), 2);
    EXPECT_EQ(strings.count(QStringLiteral("440")), 4);
    // The design-time element and the last row's two both print 项目 of the last row.
    EXPECT_EQ(strings.count(QStringLiteral("项目")), 3);
    EXPECT_FALSE(strings.contains(QStringLiteral("第一行")));
    for (const QString &s : strings) {
        EXPECT_FALSE(s.isEmpty());
    }
    EXPECT_EQ(strings.size(), 2 + 4 + 3);
}

TEST_F(PreviewBuilder, AnEmptyTableGivesTheBandWithTheDesignElementAloneAndLeavesM1Empty)
{
    start({});
    click();

    ASSERT_EQ(previews.documents.size(), 1u);
    EXPECT_EQ(previews.documents.back().pages.size(), 1);
    EXPECT_TRUE(reporting::recordedTexts(lastPage()).isEmpty());
    EXPECT_EQ(Form2->findChildren<TQRDBText *>().size(), 1);
    EXPECT_TRUE(Form2->m1.isNull());
}

// The page is the layout at one moment: another workstation's post committed while the walk
// is half-way (a WAL file lets it commit meanwhile) shows in none of the rows still to come.
TEST_F(PreviewBuilder, AChangeCommittedHalfWayThroughTheWalkWaitsForTheNextPreview)
{
    start({row(u"内容"_s, 40).content(u"一"_s), row(u"内容"_s, 80).content(u"二"_s),
           row(u"内容"_s, 120).content(u"三"_s)},
          testsupport::Journal::Wal);
    int rowsWalked = 0;
    // The report view moves to each row of the walk; after the first one another program
    // changes the last row and adds one.
    QObject::connect(Form2->Table1, &TDataSet::scrolled, [&] {
        if (++rowsWalked == 1) {
            database->exec(u"UPDATE item SET \"内容\" = '改' WHERE \"ID\" = 3"_s);
            database->exec(u"INSERT INTO item (\"项目\", com, \"内容\", \"是否打印\") VALUES ('内容', 160, '新', 1)"_s);
        }
    });
    click();
    ASSERT_EQ(previews.documents.size(), 1u) << dialogs.errors;
    QStringList strings = reporting::PageInspector(lastPage()).strings();
    EXPECT_GT(rowsWalked, 1);
    EXPECT_EQ(strings.count(u"三"_s), 6) << strings.join(u',').toStdString();
    EXPECT_FALSE(strings.contains(u"改"_s) || strings.contains(u"新"_s)) << strings.join(u',').toStdString();

    click();
    ASSERT_EQ(previews.documents.size(), 2u) << dialogs.errors;
    strings = reporting::PageInspector(lastPage()).strings();
    EXPECT_EQ(strings.count(u"新"_s), 8) << strings.join(u',').toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
}

TEST_F(PreviewBuilder, SetsThePaperToCustomAndKeepsTheA4Page)
{
    start({row(u"内容"_s, 10).line(std::nullopt)});
    ASSERT_EQ(Form2->QuickRep1->page()->paperSize(), TQRPage::A4);
    click();

    const TQRPage *page = Form2->QuickRep1->page();
    EXPECT_EQ(page->paperSize(), TQRPage::Custom);
    EXPECT_DOUBLE_EQ(page->length(), 2970.0);
    EXPECT_DOUBLE_EQ(page->width(), 2100.0);
    const reporting::ReportDocument &document = previews.documents.back();
    EXPECT_NEAR(document.paperMm.width(), 210.0, 0.01);
    EXPECT_NEAR(document.paperMm.height(), 297.0, 0.01);
    // The printer gets the page's own 210 by 297 mm, which Qt itself recognises as A4's size.
    EXPECT_EQ(document.pageSize.size(QPageSize::Millimeter), QSizeF(210, 297));

    // The saved PDF's page is 210 by 297 mm: 595.28 by 841.89 points, which Qt writes whole.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    reporting::savePdf(document, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(file.readAll());
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    const QRegularExpressionMatch box = mediaBox.match(content);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), 210 / 25.4 * 72, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), 297 / 25.4 * 72, 0.5);
}

TEST_F(PreviewBuilder, HasNoLimitOnTheNumberOfRows)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 45; ++i) {
        rows.push_back(row(u"ID"_s, 5 + 15 * i).line(std::nullopt));
    }
    start(rows);
    click();

    // Every element prints the last row's ID, 45.
    EXPECT_EQ(reporting::PageInspector(lastPage()).strings().count(QStringLiteral("45")), 90);
    ASSERT_FALSE(Form2->m1.isNull());
    EXPECT_EQ(Form2->m1->left(), 5 + 15 * 44);
}

// Rows piled on a few neighbouring places, as a layout grows when users add rows: each place
// holds elements of different fields (so of different widths), each covering the ones before it
// wholly, partly or not at all, and neighbouring places overlap. Drawn for the screen, where the
// preview leaves out what later boxes hide, the page is the page drawn whole, pixel for pixel,
// at 50, 100 and 200 %; and fewer texts reach the device.
TEST_F(PreviewBuilder, APageDrawnForTheScreenIsThePageDrawnWhole)
{
    const QStringList fields{u"内容"_s, u"ID"_s, u"com"_s, u"line"_s, u"项目"_s};
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 400; ++i) {
        rows.push_back(row(fields[i % fields.size()], 20 + (i * 7) % 50).line(0));
    }
    rows.back() = row(u"内容"_s, 300).line(0).content(u"第四百行的内容 Row 400"_s);
    start(rows);
    click();
    const reporting::Page &page = lastPage();
    ASSERT_EQ(reporting::PageInspector(page).texts().size(), 801);

    for (const double dotsPerInch : {48.0, 96.0, 192.0}) {
        const QImage whole = reporting::renderPage(page, dotsPerInch);
        QImage screen(whole.size(), whole.format());
        screen.fill(Qt::transparent);
        const QRectF sheet(QPointF(0, 0), QSizeF(screen.size()));
        {
            QPainter painter(&screen);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            reporting::paintPage(page, painter, sheet, sheet);
        }
        EXPECT_TRUE(screen == whole) << "the page drawn for the screen differs at " << dotsPerInch << " dpi";

        reporting::PageListener device(page);
        {
            QPainter painter(&device);
            reporting::paintPage(page, painter, sheet, sheet);
        }
        if (dotsPerInch >= 96) {
            EXPECT_LT(device.texts().size(), 400) << "hidden texts were drawn at " << dotsPerInch << " dpi";
        }
    }
}

TEST_F(PreviewBuilder, ASecondRunShowsOnlyTheNewPlacesAndRowsPostedSinceStartUp)
{
    start({row(u"内容"_s, 50).line(0).content(u"旧"_s), row(u"内容"_s, 60).line(0).content(u"值"_s)});
    click();
    ASSERT_EQ(textsOf(lastPage(), QStringLiteral("值")).size(), 4);

    // The user moves the last row through the grid's data set and adds one.
    Form1->Table2->last();
    Form1->Table2->edit();
    Form1->Table2->fieldByName(QStringLiteral("com"))->setValue(300);
    Form1->Table2->post();
    Form1->Table2->append();
    Form1->Table2->fieldByName(QStringLiteral("项目"))->setText(QStringLiteral("com"));
    Form1->Table2->fieldByName(QStringLiteral("com"))->setValue(400);
    Form1->Table2->fieldByName(QStringLiteral("是否打印"))->setValue(true);
    Form1->Table2->post();
    click();

    ASSERT_EQ(previews.documents.size(), 2u);
    // Rows: (内容, 50), (内容, 300), (com, 400); the last row is (com, 400, 内容 null), so the
    // elements of the first two rows print nothing.
    QList<RecordedText> all;
    for (const RecordedText &t : reporting::recordedTexts(lastPage())) {
        if (!t.text.isEmpty()) {
            all.append(t);
        }
    }
    EXPECT_EQ(all.size(), 2 /* "400" twice */ + 1 /* QRDBText1 prints "com" */)
        << reporting::PageInspector(lastPage()).strings().join(u',').toStdString();
    for (const RecordedText &t : all) {
        if (t.text == QStringLiteral("400")) {
            EXPECT_NEAR(t.topLeft.y(), BandTopMm + 400 * MmPerPixel, 0.05);
        }
    }
    // Two elements per row of this run, plus the design-time one; none of the first run.
    EXPECT_EQ(Form2->findChildren<TQRDBText *>().size(), 1 + 2 * 3);
    // The first preview still shows what it showed.
    EXPECT_EQ(textsOf(previews.documents.front().pages.front(), QStringLiteral("值")).size(), 4);
}

TEST_F(PreviewBuilder, ClosesTheReportViewAfterThePreview)
{
    start({row(u"内容"_s, 10).line(std::nullopt)});
    EXPECT_TRUE(Form2->Table1->active());
    click();
    EXPECT_FALSE(Form2->Table1->active());
    click();
    EXPECT_FALSE(Form2->Table1->active());
    EXPECT_EQ(previews.documents.size(), 2u);
}

// What the user typed into the grid and has not posted yet is what the preview must print.
struct PendingEditCase {
    const char *name;
    const char *field;
    const char *typed;
    const char *error;       // the message shown instead of a preview; nullptr: none
    const char *storedValue; // 内容 of the row in the file afterwards
};

void PrintTo(const PendingEditCase &c, std::ostream *os)
{
    *os << c.name;
}

class PendingEditPreview : public PreviewBuilder, public testing::WithParamInterface<PendingEditCase> {
protected:
    // Types into the grid's cell as a user does: the first key opens the editor.
    void typeInto(int row, const QString &field, const QString &text)
    {
        TDBGrid *grid = Form1->DBGrid1;
        int column = -1;
        for (int i = 0; i < grid->model()->columns().size(); ++i) {
            if (grid->model()->columns()[i].title == field) {
                column = i;
            }
        }
        ASSERT_GE(column, 0) << field.toStdString();
        grid->view()->setCurrentIndex(grid->model()->index(row, column));
        QTest::sendKeyEvent(QTest::Click, grid->view(), Qt::Key_unknown, text.left(1), Qt::NoModifier);
        ASSERT_NE(grid->editor(), nullptr);
        for (const QChar c : text.mid(1)) {
            QTest::sendKeyEvent(QTest::Click, grid->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

TEST_P(PendingEditPreview, IsPostedFirstOrStopsThePreview)
{
    const PendingEditCase &c = GetParam();
    start({row(u"内容"_s, 40).line(1).content(u"第一行"_s), row(u"内容"_s, 100).line(2).content(u"旧标题"_s)});
    Form1->show();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Form1->DBGrid1->setFocus();

    typeInto(1, QString::fromUtf8(c.field), QString::fromUtf8(c.typed));
    // A click as the user makes it: the focus goes to the button before it is clicked.
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);

    const QVariant stored =
        database->query(QStringLiteral("SELECT \"内容\" FROM item WHERE ID = 2")).value(0).value(0);
    EXPECT_EQ(stored, QVariant(QString::fromUtf8(c.storedValue)));
    if (c.error) {
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].text.contains(QString::fromUtf8(c.error))) << dialogs.errors[0].text.toStdString();
        EXPECT_TRUE(previews.documents.empty()) << "no preview opens";
        ASSERT_NE(Form1->DBGrid1->editor(), nullptr);
        EXPECT_EQ(Form1->DBGrid1->editor()->selectedText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(Form1->Table2->state(), DataSetState::Edit);
        return;
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    ASSERT_EQ(previews.documents.size(), 1u);
    EXPECT_EQ(Form1->Table2->state(), DataSetState::Browse);
    // Both elements of each row print the last row's 内容: the value just typed.
    const QStringList strings = reporting::PageInspector(lastPage()).strings();
    EXPECT_EQ(strings.count(QString::fromUtf8(c.storedValue)), 4) << strings.join(u',').toStdString();
    EXPECT_FALSE(strings.contains(QStringLiteral("旧标题")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingEditPreview,
    testing::Values(PendingEditCase{"TypedText", "内容", "新标题", nullptr, "新标题"},
                    PendingEditCase{"RefusedNumber", "com", "abc",
                                    "'abc' is not a valid integer for field 'com'", "旧标题"}),
    [](const testing::TestParamInfo<PendingEditCase> &info) { return std::string(info.param.name); });

// The preview's status bar says why something is missing from the page; the page is built as
// it always is.
struct LayoutStatusCase {
    const char *name;
    std::vector<LayoutRow> rows; // IDs from 1
    const char *status;
};

void PrintTo(const LayoutStatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class LayoutStatus : public PreviewBuilder, public testing::WithParamInterface<LayoutStatusCase> {};

TEST_P(LayoutStatus, SaysWhichRowsPrintNothingLieOutsideThePageOrAreCutAtItsEdge)
{
    const LayoutStatusCase &c = GetParam();
    start(c.rows);
    Form2->QuickRep1->setPixelsPerInch(96);
    click();
    ASSERT_EQ(previews.statusTexts.size(), 1);
    EXPECT_EQ(previews.statusTexts[0], QString::fromUtf8(c.status));
    // Both elements of every row are still made and placed.
    EXPECT_EQ(Form2->findChildren<TQRDBText *>().size(), 1 + 2 * int(c.rows.size()));
}

std::vector<LayoutRow> unknownNames(int count)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(row(u"没有"_s, 10).line(std::nullopt));
    }
    rows.push_back(row(u"内容"_s, 10).line(0).content(u"标题"_s));
    return rows;
}

// A4 at 96 pixels per inch, the band's corner at the 10 mm margins: an element's corner is on
// the paper while 10 mm + com pixels stays under 210 mm across and 297 mm down, so up to com
// 755 (209.76 mm); com 756 starts at 210.03 mm, off the paper's right edge.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutStatus,
    testing::Values(
        LayoutStatusCase{"AllWell", {row(u"内容"_s, 40).line(0).content(u"a"_s), row(u"COM"_s, 740).line(std::nullopt), row(u"id"_s, 0).line(std::nullopt)}, ""},
        // The last row's com, "0", starts 0.24 mm before the paper's edge and is wider.
        LayoutStatusCase{"StartsOnThePaperButIsCutAtItsEdge", {row(u"内容"_s, 40).line(0).content(u"a"_s), row(u"COM"_s, 755).line(std::nullopt), row(u"id"_s, 0).line(std::nullopt)},
                         "1 row's text is cut at the paper's edge: ID 2 (项目 'COM')"},
        LayoutStatusCase{"LongContentCutMidCharacter",
                         {row(u"内容"_s, 40).line(0).content(QString(200, QChar(0x5B57))), row(u"内容"_s, 600).line(0).content(QString(200, QChar(0x5B57)))},
                         "2 rows' texts are cut at the paper's edge: ID 1 (项目 '内容'), ID 2 (项目 '内容')"},
        LayoutStatusCase{"UnknownField", {row(u"内容"_s, 40).line(0).content(u"a"_s), row(u"不存在"_s, 80).line(std::nullopt)},
                         "1 row prints nothing: 项目 '不存在' (ID 2)"},
        LayoutStatusCase{"EmptyAndNullNames", {row(u""_s, 40).line(std::nullopt), row(std::nullopt, 80).line(std::nullopt), row(u"内容"_s, 40).line(0).content(u"a"_s)},
                         "2 rows print nothing: '' (ID 1), '' (ID 2)"},
        LayoutStatusCase{"JustOffTheRightEdge", {row(u"内容"_s, 756).line(0).content(u"a"_s)},
                         "1 row lies outside the page: ID 1 (com 756)"},
        LayoutStatusCase{"AboveAndLeftOfThePaper", {row(u"内容"_s, -38).line(0).content(u"a"_s), row(u"内容"_s, -37).line(0).content(u"b"_s)},
                         "1 row lies outside the page: ID 1 (com -38)"},
        LayoutStatusCase{"BothKinds",
                         {row(u"内容"_s, 40).line(0).content(u"a"_s), row(u"不存在"_s, 80).line(std::nullopt), row(u""_s, 120).line(std::nullopt), row(u"com"_s, 5000).line(std::nullopt)},
                         "2 rows print nothing: 项目 '不存在' (ID 2), '' (ID 3); "
                         "1 row lies outside the page: ID 4 (com 5000)"},
        LayoutStatusCase{"ManyListsFive", unknownNames(7),
                         "7 rows print nothing: 项目 '没有' (ID 1), 项目 '没有' (ID 2), 项目 '没有' (ID 3), "
                         "项目 '没有' (ID 4), 项目 '没有' (ID 5) and 2 more"}),
    [](const testing::TestParamInfo<LayoutStatusCase> &info) { return std::string(info.param.name); });

TEST_F(PreviewBuilder, ThePrintButtonDoesNothing)
{
    start({row(u"内容"_s, 10).line(std::nullopt)});
    Form1->Button2->click();
    EXPECT_TRUE(previews.documents.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(Form2->findChildren<TQRDBText *>().size(), 1);
}

} // namespace
