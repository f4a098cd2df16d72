#include "ReportFixture.h"

#include "PagePainter.h"
#include "ReportOutput.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Where a person can look at what the tests made: set REPORTING_LOOK_DIR to keep the files.
QString keepFolder(const QTemporaryDir &fallback)
{
    const QString wanted = qEnvironmentVariable("REPORTING_LOOK_DIR");
    return wanted.isEmpty() ? fallback.path() : wanted;
}

// The MediaBox of every page of a PDF file, in points.
QList<QSizeF> mediaBoxes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromLatin1(file.readAll());
    QList<QSizeF> boxes;
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        boxes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return boxes;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report window's report as the preview button leaves it: custom paper, elements at
// (com, com) reading fields named by the layout, the view on its last row.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.report->page()->setPaperSize(TQRPage::Custom);
        fixture.report->setReportTitle(u8("报表"));
        fixture.addText(u8("项目"), 40, 64)->ownFont()->setSize(10);
        fixture.addText(u8("内容"), 100, 100);
        fixture.addText(QStringLiteral("com"), 100, 200);
        document = reporting::buildReport(*fixture.report);
        ASSERT_EQ(document.pages.size(), 1);
    }

    QTemporaryDir folder;
    ReportFixture fixture;
    reporting::ReportDocument document;
};

TEST_F(OutputTest, PdfHasTheCustomPaperTextAsTextAndEmbeddedFonts)
{
    const QString fileName = keepFolder(folder) + QStringLiteral("/report.pdf");
    reporting::savePdf(document, fileName);

    const QList<QSizeF> boxes = mediaBoxes(fileName);
    ASSERT_EQ(boxes.size(), 1);
    // 210 x 297 mm are 595.28 x 841.89 pt; Qt writes whole points.
    EXPECT_NEAR(boxes.first().width(), 595.28, 0.5);
    EXPECT_NEAR(boxes.first().height(), 841.89, 0.5);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed; the text checks need it";
    }
    // 乙 reads back as itself, not as the Kangxi radical ⼄ that shares its glyph.
    const QString words = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    for (const QString &expected : {u8("内容"), u8("甲乙"), QStringLiteral("text"), QStringLiteral("42")}) {
        EXPECT_TRUE(words.contains(QStringLiteral(">%1</word>").arg(expected))) << expected.toStdString() << "\n"
                                                                                 << words.toStdString();
    }
    // The element at Left = 100 px starts 36.458 mm (103.35 pt) from the left edge in the PDF too.
    static const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(u8("甲乙")));
    const QRegularExpressionMatch match = word.match(words);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 36.458 / 25.4 * 72, 0.6);

    const QString fonts = run(QStringLiteral("pdffonts"), {fileName});
    EXPECT_TRUE(fonts.contains(QStringLiteral("CJK"))) << fonts.toStdString();
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();
        }
    }
}

TEST_F(OutputTest, PrinterGetsThePaperAndDrawsTheSamePage)
{
    const QString fileName = keepFolder(folder) + QStringLiteral("/printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    reporting::configurePrinter(printer, document);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_TRUE(printer.fullPage());
    EXPECT_EQ(printer.pageLayout().margins(), QMarginsF(0, 0, 0, 0));
    reporting::printDocument(document, printer);

    const QList<QSizeF> boxes = mediaBoxes(fileName);
    ASSERT_EQ(boxes.size(), 1);
    // 210 x 297 mm are 595.28 x 841.89 pt; Qt writes whole points.
    EXPECT_NEAR(boxes.first().width(), 595.28, 0.5);
    EXPECT_NEAR(boxes.first().height(), 841.89, 0.5);
}

TEST(ReportOutput, PrinterTakesCopiesRangeAndCustomSizes)
{
    ReportFixture fixture;
    TQRPage *page = fixture.report->page();
    page->setPaperSize(TQRPage::Custom);
    page->setWidth(1000);
    page->setLength(1500);
    fixture.report->printerSettings()->setCopies(3);
    fixture.report->printerSettings()->setDuplex(true);
    fixture.report->printerSettings()->setFirstPage(1);
    fixture.report->printerSettings()->setLastPage(4);
    const reporting::ReportDocument document = reporting::buildReport(*fixture.report);

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    reporting::configurePrinter(printer, document);
    const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(size.width(), 100, 0.01);
    EXPECT_NEAR(size.height(), 150, 0.01);
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    // The report has one page, so the range ends there.
    EXPECT_EQ(printer.fromPage(), 1);
    EXPECT_EQ(printer.toPage(), 1);
}

TEST_F(OutputTest, ImageShowsInkWhereTheTextStandsAndNowhereElse)
{
    const QImage image = reporting::renderPage(document.pages.first(), 60);
    ASSERT_EQ(image.size(), QSize(496, 702)); // 210 x 297 mm at 60 dpi, rounded
    image.save(keepFolder(folder) + QStringLiteral("/page.png"));

    auto inkIn = [&](QRectF millimetres) {
        const QRect pixels =
            QRectF(millimetres.topLeft() * 60 / 25.4, millimetres.size() * 60 / 25.4).toAlignedRect() & image.rect();
        int ink = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return ink;
    };
    // "甲乙 text" from 36.458 mm, one line of 9.75 pt (about 4.5 mm) high.
    EXPECT_GT(inkIn(QRectF(36.458, 36.458, 20, 4.5)), 10);
    // Nothing left of the margin, nor in the lower half of the sheet.
    EXPECT_EQ(inkIn(QRectF(0, 0, 9.5, 297)), 0);
    EXPECT_EQ(inkIn(QRectF(0, 150, 210, 147)), 0);
}

} // namespace
