#include "ReportFixture.h"

#include "PageInspector.h"
#include "ReportFonts_p.h"

#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using reporting::PageInspector;
using reporting::RecordedRect;
using reporting::RecordedText;

constexpr double Tolerance = 0.05; // millimetres

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// --- Where elements land on the paper -------------------------------------------------------

struct PlaceCase {
    std::string why;
    double ppi;
    int left;
    int top;
    double expectedX; // mm from the sheet's left edge
    double expectedY; // mm from the sheet's top edge
};

class ElementOnPaper : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ElementOnPaper, StandsAtMarginPlusItsPixelOffset)
{
    const PlaceCase &c = GetParam();
    ReportFixture fixture;
    fixture.report->setPixelsPerInch(c.ppi);
    fixture.addText(u8("内容"), c.left, c.top);

    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    ASSERT_EQ(document.pages.size(), 1);
    const PageInspector page(document.pages.first());
    const RecordedText *text = findText(page.texts(), u8("甲乙 text"));
    ASSERT_NE(text, nullptr) << page.strings().join(u'|').toStdString();
    EXPECT_NEAR(text->topLeft.x(), c.expectedX, Tolerance);
    EXPECT_NEAR(text->topLeft.y(), c.expectedY, Tolerance);

    // The element's white background starts at the same corner.
    bool backgroundFound = false;
    for (const RecordedRect &rect : page.rects()) {
        if (std::abs(rect.rect.x() - c.expectedX) < Tolerance && std::abs(rect.rect.y() - c.expectedY) < Tolerance) {
            backgroundFound = true;
            EXPECT_EQ(rect.color, QColor(Qt::white));
            EXPECT_GE(rect.rect.width(), text->width - Tolerance);
        }
    }
    EXPECT_TRUE(backgroundFound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementOnPaper,
    ::testing::Values(
        // 100 px at 96 ppi: 10 mm margin + 26.458 mm.
        PlaceCase{"HundredPixelsAt96", 96, 100, 100, 36.458, 36.458},
        // At the band's corner: just the 10 mm margins.
        PlaceCase{"BandCorner", 96, 0, 0, 10, 10},
        // The designed element of the report window (40, 64): 10 + 10.583, 10 + 16.933.
        PlaceCase{"DesignedPlace", 96, 40, 64, 20.583, 26.933},
        // On a 120 ppi screen 100 px are 21.167 mm.
        PlaceCase{"HundredPixelsAt120", 120, 100, 100, 31.167, 31.167},
        // Far outside the 299 px band, still on the paper: not clipped by the band.
        PlaceCase{"BelowTheBand", 96, 300, 900, 89.375, 248.125}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return info.param.why; });

// --- Which text an element prints ------------------------------------------------------------

struct LookupCase {
    std::string why;
    QString dataField;
    bool withDataSet;
    QString expected; // empty: the element prints no text at all
};

class FieldLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FieldLookup, PrintsTheNamedFieldOfTheCurrentRow)
{
    const LookupCase &c = GetParam();
    ReportFixture fixture;
    TQRDBText *element = fixture.addText(c.dataField, 100, 100);
    if (!c.withDataSet) {
        element->setDataSet(nullptr);
    }
    const PageInspector page(reporting::buildReport(*fixture.report).pages.value(0));
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(page.texts().isEmpty()) << page.strings().join(u'|').toStdString();
    } else {
        EXPECT_EQ(page.strings(), QStringList{c.expected});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldLookup,
    ::testing::Values(
        // The report view rests on its last row: 项目 "内容", com 42, 内容 "甲乙 text".
        LookupCase{"OtherField", u8("内容"), true, u8("甲乙 text")},
        LookupCase{"ItsOwnName", u8("项目"), true, u8("内容")},
        // Field names match whatever their case.
        LookupCase{"DifferentCase", QStringLiteral("COM"), true, QStringLiteral("42")},
        LookupCase{"Boolean", u8("是否打印"), true, QStringLiteral("True")},
        LookupCase{"EmptyName", QString(), true, QString()},
        LookupCase{"UnknownName", QStringLiteral("nosuchfield"), true, QString()},
        LookupCase{"NoDataSet", u8("内容"), false, QString()}),
    [](const ::testing::TestParamInfo<LookupCase> &info) { return info.param.why; });

TEST(ReportBuild, ClosedDataSetPrintsNothingForItsElements)
{
    ReportFixture fixture;
    fixture.addText(u8("内容"), 10, 10);
    fixture.table->close();
    EXPECT_TRUE(PageInspector(reporting::buildReport(*fixture.report).pages.value(0)).texts().isEmpty());
}

// --- Printing without rows -------------------------------------------------------------------

TEST(ReportBuild, WithoutDataSetPrintIfEmptyPrintsTheTitleBandOnce)
{
    ReportFixture fixture;
    fixture.addText(u8("项目"), 40, 64);
    ASSERT_EQ(fixture.report->dataSet(), nullptr);

    fixture.report->setPrintIfEmpty(true);
    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    ASSERT_EQ(document.pages.size(), 1);
    EXPECT_EQ(PageInspector(document.pages.first()).strings(), QStringList{u8("内容")});

    fixture.report->setPrintIfEmpty(false);
    EXPECT_TRUE(reporting::buildReport(*fixture.report).pages.isEmpty());
}

TEST(ReportBuild, DetailBandPrintsOncePerRowOfTheReportsDataSet)
{
    ReportFixture fixture;
    auto *detail = new TQRBand(&fixture.window);
    detail->setReport(fixture.report);
    detail->setBandType(TQRBand::rbDetail);
    detail->setHeight(20);
    fixture.addText(u8("内容"), 0, 0, detail);
    fixture.report->setDataSet(fixture.table);

    const PageInspector page(reporting::buildReport(*fixture.report).pages.value(0));
    EXPECT_EQ(page.strings(), (QStringList{u8("第一行"), u8("甲乙 text")}));
    // The second row's band lies one band height (20 px = 5.292 mm) under the first, both under
    // the 299 px title band.
    ASSERT_EQ(page.texts().size(), 2);
    EXPECT_NEAR(page.texts()[0].topLeft.y(), 10 + 299 * 25.4 / 96, Tolerance);
    EXPECT_NEAR(page.texts()[1].topLeft.y() - page.texts()[0].topLeft.y(), 20 * 25.4 / 96, Tolerance);
}

TEST(ReportBuild, BandsThatDoNotFitGoOnTheNextPage)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back({QStringLiteral("row %1").arg(i), i, i, QStringLiteral("content %1").arg(i), true});
    }
    ReportFixture fixture(rows);
    auto *detail = new TQRBand(&fixture.window);
    detail->setReport(fixture.report);
    detail->setBandType(TQRBand::rbDetail);
    // 300 px are 79.4 mm; 277 mm between the margins take two under the 79.1 mm title band,
    // then three a page: 2 + 3 + 3 + 3 + 1.
    detail->setHeight(300);
    fixture.addText(QStringLiteral("com"), 0, 0, detail);
    fixture.report->setDataSet(fixture.table);

    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    ASSERT_EQ(document.pages.size(), 5);
    EXPECT_EQ(PageInspector(document.pages[0]).strings(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(PageInspector(document.pages[1]).strings(),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(PageInspector(document.pages[3]).strings(),
              (QStringList{QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")}));
    EXPECT_EQ(PageInspector(document.pages[4]).strings(), QStringList{QStringLiteral("11")});
}

// --- Where the document says each element printed -------------------------------------------

struct BoxCase {
    std::string why;
    int left, top, width, height; // pixels at 96 ppi
    bool alignToBand;
    QRectF expected; // mm from the sheet's corner
};

// All in one report, in this order, so that each box's id must also lead back to its element.
const BoxCase BoxCases[] = {
    // (40, 64): 10 mm margins + 10.583, 16.933 mm; 100 by 20 px are 26.458 by 5.292 mm.
    {"DesignedPlace", 40, 64, 100, 20, false, QRectF(20.583, 26.933, 26.458, 5.292)},
    {"BandCorner", 0, 0, 50, 10, false, QRectF(10, 10, 13.229, 2.646)},
    // Across the band's 190 mm from the left margin, whatever its own left and width, at its top.
    {"AlignedToBand", 300, 200, 50, 30, true, QRectF(10, 62.917, 190, 7.938)},
    // Far below the 299 px band: a box is not cut at the band's edge.
    {"BelowTheBand", 300, 900, 40, 40, false, QRectF(89.375, 248.125, 10.583, 10.583)},
};

QRectF paperUnitsToMm(const QRectF &box)
{
    return {box.x() / 100, box.y() / 100, box.width() / 100, box.height() / 100};
}

TEST(ElementBoxes, SayWhereEachElementPrintedAndLeadBackToIt)
{
    ReportFixture fixture;
    QList<TQRDBText *> made;
    for (const BoxCase &c : BoxCases) {
        TQRDBText *element = fixture.addText(u8("内容"), c.left, c.top);
        element->setAutoSize(false);
        element->setAlignToBand(c.alignToBand);
        element->setWidth(c.width);
        element->setHeight(c.height);
        // The program's own number for each element, carried to the page; one left without.
        if (made.size() % 2 == 0) {
            element->setTag(1000 + made.size());
        }
        made.append(element);
    }

    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    ASSERT_EQ(document.pages.size(), 1);
    ASSERT_EQ(document.elementBoxes.size(), 1);
    const QList<reporting::ElementBox> &boxes = document.elementBoxes.first();
    ASSERT_EQ(boxes.size(), qsizetype(std::size(BoxCases)));
    const QList<TQRBand *> &bands = fixture.report->bands();
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const BoxCase &c = BoxCases[i];
        SCOPED_TRACE(c.why);
        const reporting::ElementBox &box = boxes[i];
        ASSERT_TRUE(box.band >= 0 && box.band < bands.size()) << box.band;
        const QList<TQRPrintable *> &elements = bands[box.band]->elements();
        ASSERT_TRUE(box.element >= 0 && box.element < elements.size()) << box.element;
        EXPECT_EQ(elements[box.element], made[i]);
        EXPECT_EQ(box.tag, i % 2 == 0 ? 1000 + i : 0);
        const QRectF mm = paperUnitsToMm(box.box);
        EXPECT_NEAR(mm.x(), c.expected.x(), Tolerance);
        EXPECT_NEAR(mm.y(), c.expected.y(), Tolerance);
        EXPECT_NEAR(mm.width(), c.expected.width(), Tolerance);
        EXPECT_NEAR(mm.height(), c.expected.height(), Tolerance);
    }
}

// A band printed on several pages gives its element a box on each, under the same id; an
// auto-sized element's box is the line of text it printed.
TEST(ElementBoxes, FollowTheirBandFromPageToPage)
{
    ReportFixture fixture;
    fixture.addText(u8("项目"), 40, 64);
    auto *detail = new TQRBand(&fixture.window);
    detail->setReport(fixture.report);
    detail->setBandType(TQRBand::rbDetail);
    detail->setHeight(20);
    detail->setForceNewPage(true);
    fixture.addText(u8("内容"), 10, 5, detail);
    fixture.report->setDataSet(fixture.table);

    // The title band's page, then one page per row of the two.
    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    ASSERT_EQ(document.pages.size(), 3);
    ASSERT_EQ(document.elementBoxes.size(), 3);
    const QString printed[3] = {u8("内容"), u8("第一行"), u8("甲乙 text")};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(document.elementBoxes[page].size(), 1);
        const reporting::ElementBox &box = document.elementBoxes[page].first();
        EXPECT_EQ(box.band, page == 0 ? 0 : 1);
        EXPECT_EQ(box.element, 0);
        const QRectF mm = paperUnitsToMm(box.box);
        if (page == 0) {
            EXPECT_NEAR(mm.x(), 20.583, Tolerance);
            EXPECT_NEAR(mm.y(), 26.933, Tolerance);
        } else {
            // (10, 5) px from the corner of a band at the top of its page: 10 + 2.646, 10 + 1.323 mm.
            EXPECT_NEAR(mm.x(), 12.646, Tolerance);
            EXPECT_NEAR(mm.y(), 11.323, Tolerance);
        }
        const PageInspector inspector(document.pages[page]);
        const RecordedText *text = findText(inspector.texts(), printed[page]);
        ASSERT_NE(text, nullptr) << inspector.strings().join(u'|').toStdString();
        EXPECT_NEAR(mm.x(), text->topLeft.x(), Tolerance);
        EXPECT_NEAR(mm.width(), text->width, Tolerance);
    }
}

// --- Paper -----------------------------------------------------------------------------------

TEST(ReportPage, CustomPaperKeepsEveryDistanceAndNamedPaperTakesItsSize)
{
    ReportFixture fixture;
    TQRPage *page = fixture.report->page();
    page->setValues({100, 2970, 100, 2100, 100, 100, 0});

    page->setPaperSize(TQRPage::Custom);
    EXPECT_EQ(page->values(), (QList<double>{100, 2970, 100, 2100, 100, 100, 0}));
    EXPECT_NEAR(page->pageSize().size(QPageSize::Millimeter).width(), 210, 0.01);
    EXPECT_NEAR(page->pageSize().size(QPageSize::Millimeter).height(), 297, 0.01);

    page->setPaperSize(TQRPage::A5);
    EXPECT_EQ(page->width(), 1480);
    EXPECT_EQ(page->length(), 2100);
    EXPECT_EQ(page->pageSize().id(), QPageSize::A5);

    // Custom again: A5's distances stay; only the name changed.
    page->setPaperSize(TQRPage::Custom);
    EXPECT_EQ(page->width(), 1480);
    EXPECT_EQ(page->length(), 2100);
}

TEST(ReportPage, ValuesComeInStoredOrderAndRefuseTooMany)
{
    TQRPage page;
    // Through the property system, as a description sets them.
    ASSERT_TRUE(page.setProperty("Values", QVariant::fromValue(QList<double>{50, 2000, 60, 1500, 70, 80, 5})));
    EXPECT_EQ(page.bottomMargin(), 50);
    EXPECT_EQ(page.length(), 2000);
    EXPECT_EQ(page.topMargin(), 60);
    EXPECT_EQ(page.width(), 1500);
    EXPECT_EQ(page.leftMargin(), 70);
    EXPECT_EQ(page.rightMargin(), 80);
    EXPECT_EQ(page.columnSpace(), 5);

    try {
        page.setValues({1, 2, 3, 4, 5, 6, 7, 8});
        FAIL() << "eight values were taken";
    } catch (const EComponentError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("at most 7"))) << error.message().toStdString();
    }
    EXPECT_EQ(page.length(), 2000);
}

TEST(ReportPage, LandscapeTurnsThePrintedSheet)
{
    ReportFixture fixture;
    fixture.report->page()->setOrientation(TQRPage::poLandscape);
    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);
    EXPECT_NEAR(document.paperMm.width(), 297, 0.01);
    EXPECT_NEAR(document.paperMm.height(), 210, 0.01);
    EXPECT_EQ(document.orientation, QPageLayout::Landscape);
    ASSERT_EQ(document.pages.size(), 1);
    EXPECT_EQ(document.pages.first().boundingRect(), QRect(0, 0, 29700, 21000));
}

// --- Many elements, later changes, backgrounds, Chinese ---------------------------------------

TEST(ReportBuild, EveryOneOfManyElementsAppearsAtItsPlace)
{
    ReportFixture fixture;
    constexpr int Count = 45;
    for (int i = 0; i < Count; ++i) {
        fixture.addText(i % 2 ? u8("内容") : QStringLiteral("com"), 10 + 15 * i, 5 + 20 * i);
    }
    const PageInspector page(reporting::buildReport(*fixture.report).pages.value(0));
    ASSERT_EQ(page.texts().size(), Count);
    for (int i = 0; i < Count; ++i) {
        const RecordedText &text = page.texts()[i];
        EXPECT_EQ(text.text, i % 2 ? u8("甲乙 text") : QStringLiteral("42")) << i;
        EXPECT_NEAR(text.topLeft.x(), 10 + (10 + 15 * i) * 25.4 / 96, Tolerance) << i;
        EXPECT_NEAR(text.topLeft.y(), 10 + (5 + 20 * i) * 25.4 / 96, Tolerance) << i;
    }
}

// The page as the preview shows it at 96 pixels per inch.
QImage paintedPage(const reporting::Page &page)
{
    const double scale = 96.0 / 25.4 / 100.0; // paper units are hundredths of a millimetre
    QImage image(QSize(int(page.boundingRect().width() * scale) + 1, int(page.boundingRect().height() * scale) + 1),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(page.boundingRect().size()) * scale));
    painter.scale(scale, scale);
    page.play(painter);
    return image;
}

std::vector<LayoutRow> rowsEndingWith(const QString &content)
{
    std::vector<LayoutRow> rows = ReportFixture::defaultRows();
    rows.back().content = content;
    return rows;
}

// A value far longer than its field (SQLite keeps what it is given) prints what reaches the
// paper's edge: on one line the page looks as it does with a start of the value already past
// the edge; in a box its lines run past the paper's foot; the recording holds no more than that.
TEST(ReportBuild, ALongValuePrintsAsFarAsThePaperReaches)
{
    const QString piece = u8("甲乙丙丁 text 123，");
    const QString value = piece.repeated(100000 / piece.size());
    // 512 characters reach past an A4 page from anywhere on it.
    const QString start = value.left(512);

    QImage pages[2];
    for (int i = 0; i < 2; ++i) {
        const QString &content = i == 0 ? start : value;
        ReportFixture fixture(rowsEndingWith(content));
        fixture.addText(u8("内容"), 300, 40);
        const reporting::Page page = reporting::buildReport(*fixture.report).pages.value(0);
        const QList<RecordedText> texts = PageInspector(page).texts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(content.startsWith(texts[0].text));
        EXPECT_GT(texts[0].topLeft.x() + texts[0].width, 210.0) << "it ends before the paper's edge";
        EXPECT_LT(texts[0].text.size(), 2048);
        pages[i] = paintedPage(page);
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the long value's page differs from its start's";

    ReportFixture fixture(rowsEndingWith(value));
    TQRDBText *boxed = fixture.addText(u8("内容"), 20, 100);
    boxed->setAutoSize(false);
    boxed->setWidth(200);
    boxed->setHeight(40);
    const QList<RecordedText> lines = PageInspector(reporting::buildReport(*fixture.report).pages.value(0)).texts();
    ASSERT_FALSE(lines.isEmpty());
    qsizetype characters = 0;
    double lowest = 0;
    for (const RecordedText &line : lines) {
        EXPECT_TRUE(value.contains(line.text)) << line.text.left(40).toStdString();
        characters += line.text.size();
        lowest = std::max(lowest, line.topLeft.y());
    }
    EXPECT_GT(lowest, 297.0) << "the box's lines stop before the paper's foot";
    EXPECT_LT(characters, value.size() / 4);
}

// A row read for browsing holds only the start (16 KiB) of a text that long; a box in a small
// font that can show more of it than that start gets the rest read, and prints on.
TEST(ReportBuild, ABoxShowingMoreThanTheStartOfALongValuePrintsOn)
{
    const QString value = QStringLiteral("il1|").repeated(25000);
    ReportFixture fixture(rowsEndingWith(value));
    TQRDBText *boxed = fixture.addText(u8("内容"), 20, 20);
    boxed->setAutoSize(false);
    boxed->setWidth(700);
    boxed->setHeight(40);
    boxed->ownFont()->setSize(8);
    const QList<RecordedText> lines = PageInspector(reporting::buildReport(*fixture.report).pages.value(0)).texts();
    qsizetype characters = 0;
    for (const RecordedText &line : lines) {
        EXPECT_TRUE(value.contains(line.text)) << line.text.left(40).toStdString();
        characters += line.text.size();
    }
    EXPECT_GT(characters, 16 * 1024);
}

TEST(ReportBuild, ARecordingIgnoresLaterChangesToTheElements)
{
    ReportFixture fixture;
    TQRDBText *moved = fixture.addText(u8("内容"), 100, 100);
    TQRDBText *removed = fixture.addText(QStringLiteral("com"), 200, 50);
    const reporting::ReportDocument before = reporting::buildReport(*fixture.report);
    const QList<RecordedText> textsBefore = reporting::recordedTexts(before.pages.first());

    moved->setLeft(300);
    moved->setDataField(u8("项目"));
    delete removed;
    fixture.report->font()->setSize(20);
    EXPECT_EQ(fixture.band->elements(), QList<TQRPrintable *>{moved});

    const QList<RecordedText> textsAfter = reporting::recordedTexts(before.pages.first());
    ASSERT_EQ(textsAfter.size(), textsBefore.size());
    for (qsizetype i = 0; i < textsBefore.size(); ++i) {
        EXPECT_EQ(textsAfter[i].text, textsBefore[i].text);
        EXPECT_EQ(textsAfter[i].topLeft, textsBefore[i].topLeft);
        EXPECT_EQ(textsAfter[i].font, textsBefore[i].font);
    }
    // A new build does show the change.
    EXPECT_EQ(PageInspector(reporting::buildReport(*fixture.report).pages.first()).strings(), QStringList{u8("内容")});
}

struct BackgroundCase {
    std::string why;
    bool transparent;
    Graphics::TColor color;
    QColor expected; // invalid: nothing painted behind the text
};

class ElementBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(ElementBackground, IsPaintedBehindTheTextUnlessTransparent)
{
    const BackgroundCase &c = GetParam();
    ReportFixture fixture;
    fixture.band->setColor(Graphics::clNone);
    TQRDBText *element = fixture.addText(u8("内容"), 100, 100);
    element->setTransparent(c.transparent);
    element->setColor(c.color);

    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    ASSERT_EQ(page.texts().size(), 1);
    const RecordedText &text = page.texts().first();
    QList<RecordedRect> behind;
    for (const RecordedRect &rect : page.rects()) {
        if (rect.rect.contains(text.topLeft + QPointF(text.width / 2, 1))) {
            behind.append(rect);
        }
    }
    if (!c.expected.isValid()) {
        EXPECT_TRUE(behind.isEmpty());
    } else {
        ASSERT_EQ(behind.size(), 1);
        EXPECT_EQ(behind.first().color, c.expected);
        EXPECT_NEAR(behind.first().rect.left(), text.topLeft.x(), Tolerance);
        EXPECT_NEAR(behind.first().rect.top(), text.topLeft.y(), Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementBackground,
                         ::testing::Values(BackgroundCase{"WhiteByDefault", false, Graphics::clWhite, QColor(Qt::white)},
                                           BackgroundCase{"OtherColour", false, Graphics::clBlack, QColor(Qt::black)},
                                           BackgroundCase{"Transparent", true, Graphics::clWhite, QColor()}),
                         [](const ::testing::TestParamInfo<BackgroundCase> &info) { return info.param.why; });

struct FrameCase {
    std::string why;
    bool top, bottom, left, right;
    int expectedLines;
};

class ElementFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ElementFrame, DrawsTheChosenEdgesOfThePrintedBox)
{
    const FrameCase &c = GetParam();
    ReportFixture fixture;
    TQRDBText *element = fixture.addText(u8("内容"), 100, 100);
    element->frame()->setLines(c.top, c.bottom, c.left, c.right);
    element->frame()->setWidth(2);

    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    ASSERT_EQ(page.texts().size(), 1);
    const RecordedText &text = page.texts().first();
    ASSERT_EQ(page.lines().size(), c.expectedLines);
    for (const reporting::RecordedLine &line : page.lines()) {
        EXPECT_EQ(line.color, QColor(Qt::black));
        EXPECT_NEAR(line.width, 2 * 25.4 / 96, 0.01); // two pixels at 96 ppi
        // Every edge starts or ends at the box's corners: left edge x or top edge y.
        const bool horizontal = std::abs(line.line.dy()) < 1e-6;
        if (horizontal) {
            EXPECT_NEAR(line.line.x1(), text.topLeft.x(), Tolerance);
            EXPECT_NEAR(std::abs(line.line.dx()), text.width, Tolerance);
        } else {
            EXPECT_NEAR(line.line.y1(), text.topLeft.y(), Tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementFrame,
                         ::testing::Values(FrameCase{"None", false, false, false, false, 0},
                                           FrameCase{"TopAndBottom", true, true, false, false, 2},
                                           FrameCase{"AllFour", true, true, true, true, 4}),
                         [](const ::testing::TestParamInfo<FrameCase> &info) { return info.param.why; });

TEST(ReportBuild, ChineseTextIsDrawnInAFontThatHasItsGlyphs)
{
    ReportFixture fixture;
    fixture.addText(u8("内容"), 100, 100)->ownFont()->setSize(20);
    fixture.addText(u8("项目"), 100, 200);
    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    ASSERT_EQ(page.texts().size(), 2);
    for (const RecordedText &text : page.texts()) {
        const QRawFont raw = QRawFont::fromFont(text.font);
        ASSERT_TRUE(raw.isValid()) << text.font.toString().toStdString();
        for (const char32_t character : text.text.toUcs4()) {
            if (!QChar::isSpace(character)) {
                EXPECT_TRUE(raw.supportsCharacter(character))
                    << text.text.toStdString() << " in " << raw.familyName().toStdString();
            }
        }
    }
    // Size 20 is Height -27 at 96 ppi: 20.25 pt, a 7.144 mm em; the report's Height -13 is 9.75 pt.
    EXPECT_NEAR(page.texts()[0].font.pixelSize() / 100.0, 20.25 * 25.4 / 72, 0.01);
    EXPECT_NEAR(page.texts()[1].font.pixelSize() / 100.0, 9.75 * 25.4 / 72, 0.01);
}

// --- Elements on the design surface ------------------------------------------------------------

TEST(ReportElement, NewElementDefaults)
{
    ReportFixture fixture;
    auto *element = new TQRDBText(&fixture.window);
    EXPECT_TRUE(element->autoSize());
    EXPECT_FALSE(element->autoStretch());
    EXPECT_TRUE(element->wordWrap());
    EXPECT_EQ(element->alignment(), TQRDBText::taLeftJustify);
    EXPECT_FALSE(element->alignToBand());
    EXPECT_EQ(element->color(), Graphics::clWhite);
    EXPECT_FALSE(element->transparent());
    EXPECT_FALSE(element->frame()->anyLine());
    EXPECT_EQ(element->dataSet(), nullptr);
    element->setBand(fixture.band);
    EXPECT_EQ(element->width(), 10);
    EXPECT_EQ(element->height(), 10);
    EXPECT_TRUE(element->parentFont());
    EXPECT_EQ(&element->effectiveFont(), fixture.report->font());
    EXPECT_EQ(element->effectiveFont().name(), QStringLiteral("Arial"));
}

TEST(ReportElement, AutoSizeFitsTheFieldNameAsPrintedAndOneLine)
{
    ReportFixture fixture;
    // On the first row the field 项目 holds "项目", so the element prints its own field name:
    // the design surface's auto size must match the width that name has on paper.
    fixture.table->first();
    TQRDBText *element = fixture.addText(u8("项目"), 40, 64);
    element->ownFont()->setSize(10);
    EXPECT_FALSE(element->parentFont());

    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    const RecordedText *printed = findText(page.texts(), u8("项目"));
    ASSERT_NE(printed, nullptr) << page.strings().join(u'|').toStdString();
    EXPECT_NEAR(element->width(), printed->width * 96 / 25.4, 1.0);
    const double linePixels = reporting::lineHeight(printed->font) / 100.0 * 96 / 25.4;
    EXPECT_EQ(element->height(), int(std::ceil(linePixels - 1e-6)) + 1);
    // Size holds the same in tenths of a millimetre.
    EXPECT_NEAR(element->size()->width(), element->width() * 254.0 / 96, 1e-6);
}

TEST(ReportElement, AStoredSizeSurvivesLoadingAndLaterChangesAutoSizeAgain)
{
    ReportFixture fixture;
    auto *element = new TQRDBText(&fixture.window);
    // In the order a description applies them.
    element->beginLoading();
    element->setBand(fixture.band);
    element->setWidth(27);
    element->setHeight(17);
    element->setDataField(u8("项目"));
    element->ownFont()->setSize(10);
    element->loaded();
    EXPECT_EQ(element->width(), 27);
    EXPECT_EQ(element->height(), 17);

    element->setDataField(u8("项目项目项目"));
    EXPECT_GT(element->width(), 60);
}

TEST(ReportElement, MovesBetweenBandsAndLeavesItsBandWhenDestroyed)
{
    ReportFixture fixture;
    auto *other = new TQRBand(&fixture.window);
    other->setReport(fixture.report);
    other->setBandType(TQRBand::rbSummary);
    TQRDBText *element = fixture.addText(u8("内容"), 0, 0);
    EXPECT_EQ(fixture.band->elements(), QList<TQRPrintable *>{element});

    element->setProperty("Parent", QVariant::fromValue(other));
    EXPECT_TRUE(fixture.band->elements().isEmpty());
    EXPECT_EQ(other->elements(), QList<TQRPrintable *>{element});
    EXPECT_EQ(element->parent(), &fixture.window) << "the window still owns it";

    // Printed with the summary band, under the 299 px title band.
    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    ASSERT_EQ(page.texts().size(), 1);
    EXPECT_NEAR(page.texts().first().topLeft.y(), 10 + 299 * 25.4 / 96, Tolerance);

    delete element;
    EXPECT_TRUE(other->elements().isEmpty());
    delete other;
    EXPECT_EQ(fixture.report->bands(), QList<TQRBand *>{fixture.band});
}

// A band destroyed before its elements leaves them on no band: they can be put on another one
// and destroyed later.
TEST(ReportElement, OutlivesItsBandOnNoBand)
{
    ReportFixture fixture;
    auto *gone = new TQRBand(&fixture.window);
    gone->setReport(fixture.report);
    TQRDBText *element = fixture.addText(u8("内容"), 0, 0);
    element->setBand(gone);
    delete gone;
    EXPECT_EQ(element->band(), nullptr);
    EXPECT_EQ(element->property("Parent").value<TQRBand *>(), nullptr);
    element->setBand(fixture.band);
    EXPECT_EQ(fixture.band->elements(), QList<TQRPrintable *>{element});
    delete element;
    EXPECT_TRUE(fixture.band->elements().isEmpty());
}

TEST(ReportElement, ItsOwnFontStartsAsTheFontItShowedWhenFirstTouched)
{
    ReportFixture fixture;
    fixture.report->font()->setName(QStringLiteral("Courier New"));
    fixture.report->font()->setHeight(-16);
    TQRDBText *element = fixture.addText(u8("内容"), 0, 0);
    EXPECT_TRUE(element->parentFont());
    element->ownFont()->setSize(20);
    EXPECT_FALSE(element->parentFont());
    EXPECT_EQ(element->effectiveFont().name(), QStringLiteral("Courier New"));
    EXPECT_EQ(element->effectiveFont().size(), 20);
    // Following the report again takes its font back, and the report's later changes with it.
    element->setParentFont(true);
    fixture.report->font()->setHeight(-13);
    EXPECT_EQ(element->effectiveFont().height(), -13);
}

TEST(ReportElement, ABandKeepsTheOrderElementsCameInWhileOthersLeaveAndReturn)
{
    ReportFixture fixture;
    auto *other = new TQRBand(&fixture.window);
    other->setReport(fixture.report);
    QList<TQRDBText *> made;
    for (int i = 0; i < 5; ++i) {
        made.append(fixture.addText(u8("内容"), 10 * i, 10 * i));
    }
    // Gaps left by elements that go are closed without reordering those that stay; one that
    // leaves and comes back stands last, as a newcomer does.
    delete made[1];
    made[3]->setBand(other);
    EXPECT_EQ(fixture.band->elements(), (QList<TQRPrintable *>{made[0], made[2], made[4]}));
    delete made[0];
    made[3]->setBand(fixture.band);
    TQRDBText *late = fixture.addText(u8("项目"), 0, 0);
    EXPECT_EQ(fixture.band->elements(), (QList<TQRPrintable *>{made[2], made[4], made[3], late}));
    EXPECT_TRUE(other->elements().isEmpty());
    // Read back twice in a row and after a leave right after a read: the slots stay right.
    delete made[4];
    EXPECT_EQ(fixture.band->elements(), (QList<TQRPrintable *>{made[2], made[3], late}));
    delete late;
    EXPECT_EQ(fixture.band->elements(), (QList<TQRPrintable *>{made[2], made[3]}));
    const PageInspector page(reporting::buildReport(*fixture.report).pages.first());
    EXPECT_EQ(page.texts().size(), 2);
}

// --- Properties as a description sets them ----------------------------------------------------

TEST(ReportProperties, SubObjectsEnumsAndSetsAreReachableByName)
{
    ReportFixture fixture;
    for (const char *name : {"Font", "Frame", "Functions", "Page", "PrinterSettings"}) {
        const QMetaProperty property =
            fixture.report->metaObject()->property(fixture.report->metaObject()->indexOfProperty(name));
        EXPECT_TRUE(property.metaType().flags() & QMetaType::PointerToQObject) << name;
        EXPECT_FALSE(property.isWritable()) << name;
        EXPECT_NE(property.read(fixture.report).value<QObject *>(), nullptr) << name;
    }
    const QMetaObject &page = TQRPage::staticMetaObject;
    const QMetaEnum papers = page.property(page.indexOfProperty("PaperSize")).enumerator();
    EXPECT_EQ(papers.keyToValue("Default"), 0);
    EXPECT_EQ(papers.keyToValue("A4"), 9);
    EXPECT_EQ(papers.keyToValue("Custom"), 27);
    const QMetaObject &report = TQuickRep::staticMetaObject;
    const QMetaProperty options = report.property(report.indexOfProperty("Options"));
    EXPECT_TRUE(options.isFlagType());
    EXPECT_EQ(options.enumerator().keysToValue("FirstPageHeader|LastPageFooter"),
              int(TQuickRep::FirstPageHeader | TQuickRep::LastPageFooter));
    const QMetaObject &text = TQRDBText::staticMetaObject;
    for (const char *name : {"Left", "Top", "Width", "Height"}) {
        EXPECT_EQ(text.property(text.indexOfProperty(name)).metaType(), QMetaType::fromType<int>()) << name;
    }
    // Sets are written as their int value, as the description reader does, and read back by name.
    const QMetaProperty writable = report.property(report.indexOfProperty("Options"));
    QVariant none(writable.metaType(), nullptr);
    *static_cast<int *>(none.data()) = 0;
    ASSERT_TRUE(writable.write(fixture.report, none));
    EXPECT_EQ(fixture.report->options(), TQuickRep::Options());
    QVariant both(writable.metaType(), nullptr);
    *static_cast<int *>(both.data()) = options.enumerator().keysToValue("FirstPageHeader|LastPageFooter");
    ASSERT_TRUE(writable.write(fixture.report, both));
    const QVariant back = writable.read(fixture.report);
    EXPECT_EQ(options.enumerator().valueToKeys(*static_cast<const int *>(back.constData())),
              QByteArray("FirstPageHeader|LastPageFooter"));

    EXPECT_EQ(fixture.report->functions()->count(), 0);
    fixture.report->functions()->add()->setProperty("Name", QStringLiteral("PAGENUMBER"));
    EXPECT_EQ(fixture.report->functionList()->at(0)->name(), QStringLiteral("PAGENUMBER"));
}

} // namespace
