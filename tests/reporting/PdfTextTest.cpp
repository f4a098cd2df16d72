// The text a reader takes out of the PDFs we write (pdftotext, as search and copy do) is the
// text the report drew, character for character, whichever way the PDF was made.
#include "ReportFixture.h"

#include "Exception.h"
#include "PagePainter.h"
#include "PdfTextLayer.h"
#include "ReportOutput.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

enum class Order { Drawing, Reading };

// The lines of a PDF's text as a reader takes them out: in the order they were drawn (which keeps
// every space as drawn), or as a page is read, which sets right-to-left lines in their own order
// (pdftotext keeps drawing order only from left to right, and puts such a line between
// directional embedding marks of its own, which are left out here).
QStringList pdfLines(const QString &fileName, Order order = Order::Drawing)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), fileName, QStringLiteral("-")};
    if (order == Order::Drawing) {
        arguments.prepend(QStringLiteral("-raw"));
    }
    QStringList lines;
    for (QString line : run(QStringLiteral("pdftotext"), arguments).split(u'\n')) {
        line.remove(QRegularExpression(QStringLiteral("[\f\u202A-\u202E]")));
        if (!line.trimmed().isEmpty()) {
            lines.append(line.trimmed());
        }
    }
    return lines;
}

// Every word's box on every page, in points, as pdftotext -bbox reads them.
QList<QRectF> wordBoxes(const QString &fileName)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"));
    QList<QRectF> boxes;
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        boxes.append(QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                            QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())));
    }
    return boxes;
}

// Every page of a PDF as pdftoppm draws it, in grey at 40 dpi.
QList<QImage> pageImages(const QString &fileName)
{
    const QString prefix = fileName + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), fileName, prefix});
    QList<QImage> images;
    for (int page = 1;; ++page) {
        const QString name = QStringLiteral("%1-%2.pgm").arg(prefix).arg(page);
        if (!QFile::exists(name)) {
            break;
        }
        images.append(QImage(name));
    }
    return images;
}

// "U+76EE U+2F6C": a radical and its ideograph look alike, so a failure names the code points.
std::string codePoints(const QString &text)
{
    QString named;
    for (const char32_t code : text.toUcs4()) {
        named += QStringLiteral("U+%1 ").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    }
    return text.toStdString() + " (" + named.trimmed().toStdString() + ")";
}

void expectSameLines(const QStringList &read, const QStringList &drawn, const QString &how)
{
    EXPECT_EQ(read.size(), drawn.size()) << how.toStdString();
    for (qsizetype i = 0; i < std::min(read.size(), drawn.size()); ++i) {
        EXPECT_EQ(read[i], drawn[i]) << how.toStdString() << ", line " << i + 1 << ": read " << codePoints(read[i])
                                     << ", drawn " << codePoints(drawn[i]);
    }
}

bool isUnifiedIdeograph(char32_t code)
{
    return (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x20000 && code <= 0x2A6DF)
           || (code >= 0x2A700 && code <= 0x2EBEF) || (code >= 0x30000 && code <= 0x323AF);
}

// The unified ideographs that `font` draws with a glyph it also draws for another code point
// (a Kangxi radical, a radical supplement form, a compatibility ideograph), and those others.
struct SharedGlyphs {
    QList<char32_t> ideographs;
    QList<char32_t> twins;
};

SharedGlyphs sharedGlyphs(const QRawFont &font)
{
    QList<char32_t> codes;
    for (char32_t code = 0x20; code <= 0x10FFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF) {
            codes.append(code);
        }
    }
    const QString all = QString::fromUcs4(codes.constData(), codes.size());
    QList<quint32> glyphs(all.size());
    int count = int(glyphs.size());
    if (!font.glyphIndexesForChars(all.constData(), int(all.size()), glyphs.data(), &count) || count != codes.size()) {
        ADD_FAILURE() << "cannot read the character map of " << font.familyName().toStdString();
        return {};
    }
    std::map<quint32, QList<char32_t>> byGlyph;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (glyphs[i] != 0) {
            byGlyph[glyphs[i]].append(codes[i]);
        }
    }
    SharedGlyphs shared;
    for (const auto &[glyph, sharing] : byGlyph) {
        if (sharing.size() < 2 || std::none_of(sharing.begin(), sharing.end(), isUnifiedIdeograph)) {
            continue;
        }
        for (const char32_t code : sharing) {
            (isUnifiedIdeograph(code) ? shared.ideographs : shared.twins).append(code);
        }
    }
    return shared;
}

// `codes` as strings of `length` characters each.
QStringList inPieces(const QList<char32_t> &codes, qsizetype length)
{
    QStringList pieces;
    for (qsizetype first = 0; first < codes.size(); first += length) {
        const QList<char32_t> piece = codes.mid(first, length);
        pieces.append(QString::fromUcs4(piece.constData(), piece.size()));
    }
    return pieces;
}

// A report whose detail band prints each string twice, one under the other: in the report's
// own font at its own size, and at 20 pt. The strings are the 内容 of the rows of its view; a
// string may hold line breaks.
class TwoSizesReport {
public:
    // `style`, when given, changes both elements' fonts first.
    explicit TwoSizesReport(const QStringList &strings, const std::function<void(TFont &)> &style = {})
        : fixture(rowsOf(strings))
    {
        auto *detail = new TQRBand(&fixture.window);
        detail->setReport(fixture.report);
        detail->setBandType(TQRBand::rbDetail);
        detail->setHeight(70);
        TQRDBText *small = fixture.addText(u8("内容"), 0, 0, detail);
        TQRDBText *large = fixture.addText(u8("内容"), 0, 20, detail);
        if (style) {
            style(*small->ownFont());
            style(*large->ownFont());
        }
        large->ownFont()->setSize(20);
        fixture.report->setDataSet(fixture.table);
        fixture.report->setReportTitle(QStringLiteral("text layer"));
        document = reporting::buildReport(*fixture.report);
        for (const QString &string : strings) {
            drawn << string.split(u'\n') << string.split(u'\n');
        }
    }

    static std::vector<LayoutRow> rowsOf(const QStringList &strings)
    {
        std::vector<LayoutRow> rows;
        for (qsizetype i = 0; i < strings.size(); ++i) {
            rows.push_back({QStringLiteral("row%1").arg(i), int(i), int(i), strings[i], true});
        }
        return rows;
    }

    ReportFixture fixture;
    reporting::ReportDocument document;
    // What the pages draw, line by line.
    QStringList drawn;
};

// The CJK face the report prints Chinese in, as its own font choice makes it.
QRawFont reportsChineseFont()
{
    TwoSizesReport report({u8("项目")});
    const QList<reporting::RecordedText> texts = reporting::PageInspector(report.document.pages.value(0)).texts();
    return texts.isEmpty() ? QRawFont() : QRawFont::fromFont(texts.first().font);
}

// The pages as Qt's PDF writer makes them alone, to compare places with.
void writeAsTheWriterAlone(const reporting::ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setPageLayout(QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    for (qsizetype page = 0; page < document.pages.size(); ++page) {
        if (page > 0) {
            writer.newPage();
        }
        reporting::paintPage(document.pages[page], painter,
                             QRectF(QPointF(0, 0), QSizeF(writer.pageLayout().fullRectPixels(writer.resolution()).size())));
    }
}

enum class Way { SaveAsPdf, PrinterToPdfFile };

void writePdf(Way way, const reporting::ReportDocument &document, const QString &fileName)
{
    if (way == Way::SaveAsPdf) {
        reporting::savePdf(document, fileName);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    reporting::configurePrinter(printer, document);
    reporting::printDocument(document, printer);
}

class PdfText : public ::testing::TestWithParam<Way> {
protected:
    // Set REPORTING_LOOK_DIR to keep the files where a person can look at them.
    QString file(const QString &name) const
    {
        const QString wanted = qEnvironmentVariable("REPORTING_LOOK_DIR");
        const QString way = GetParam() == Way::SaveAsPdf ? QStringLiteral("saved-") : QStringLiteral("printed-");
        return (wanted.isEmpty() ? folder.path() : wanted) + u'/' + way + name;
    }
    QTemporaryDir folder;
};

// Every ideograph the report's CJK face shares a glyph for, Latin letters, digits and
// punctuation, at two sizes: each line reads back as drawn, in the same places as the writer put
// them, with the fonts still embedded.
TEST_P(PdfText, ReadsBackAsDrawnAtTheSamePlaces)
{
    const QRawFont chinese = reportsChineseFont();
    ASSERT_TRUE(chinese.isValid());
    const SharedGlyphs shared = sharedGlyphs(chinese);
    // The characters the fault was found with are among them.
    for (const char *common : {"目", "行", "一", "人"}) {
        EXPECT_TRUE(shared.ideographs.contains(QString::fromUtf8(common).toUcs4().front()))
            << common << " shares no glyph in " << chinese.familyName().toStdString();
    }
    QStringList strings = inPieces(shared.ideographs, 24);
    strings << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
            << QStringLiteral("0123456789 -42 3.14 1,000") << QStringLiteral(".,:;!?'\"()[]{}<>/\\|@#$%&*+-=_~^`")
            << QStringLiteral("office affine flow") << u8("项目 A1, 末行内容") << u8("，。：；！？（）【】「」、")
            << u8("甲乙 text");
    TwoSizesReport report(strings);
    ASSERT_GT(report.document.pages.size(), 1);

    const QString pdf = file(QStringLiteral("drawn.pdf"));
    writePdf(GetParam(), report.document, pdf);
    expectSameLines(pdfLines(pdf), report.drawn, pdf);

    // Only the text layer changed: the pages look exactly as the writer alone draws them, and
    // every word it gave back stands inside a word read now, on the same line. (Words may join:
    // where a character used to be missing from the text, the reader saw a gap.)
    const QString alone = file(QStringLiteral("writer-alone.pdf"));
    writeAsTheWriterAlone(report.document, alone);
    const QList<QImage> looked = pageImages(alone);
    ASSERT_EQ(looked.size(), report.document.pages.size());
    EXPECT_EQ(pageImages(pdf), looked);
    const QList<QRectF> before = wordBoxes(alone);
    const QList<QRectF> after = wordBoxes(pdf);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_LE(after.size(), before.size());
    for (const QRectF &word : before) {
        const bool inside = std::any_of(after.begin(), after.end(), [&](const QRectF &now) {
            return std::abs(now.top() - word.top()) < 0.01 && std::abs(now.bottom() - word.bottom()) < 0.01
                   && now.left() <= word.left() + 0.01 && now.right() >= word.right() - 0.01;
        });
        EXPECT_TRUE(inside) << "the word at " << word.left() << ", " << word.top() << " moved";
    }

    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_TRUE(fonts.join(u'\n').contains(chinese.familyName().remove(u' '), Qt::CaseInsensitive)) << fonts.join(u'\n').toStdString();
    for (const QString &line : fonts) {
        EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();
    }
}

// One glyph drawn for different characters in one document: a radical and the ideograph that
// shares its shape, and characters no installed font has, which all draw the missing-glyph box.
// Characters beyond U+FFFF come back too, with a glyph (an emoji) or without.
TEST_P(PdfText, AGlyphDrawnForDifferentCharactersReadsAsEachOne)
{
    const SharedGlyphs shared = sharedGlyphs(reportsChineseFont());
    ASSERT_FALSE(shared.twins.isEmpty());
    const QStringList strings{u8("项目 ⽬录 目录"), u8("⾏ 行 ⼀ 一"), inPieces(shared.twins, 24).value(0),
                              u8("x\U00020000y \U00020001"), u8("\U00020001"), u8("smile \U0001F600 ok"),
                              u8("第一行\n第二行 A"), u8("e\u0301 café")};
    TwoSizesReport report(strings);
    const QString pdf = file(QStringLiteral("twins.pdf"));
    writePdf(GetParam(), report.document, pdf);
    expectSameLines(pdfLines(pdf), report.drawn, pdf);
}

// Hebrew comes in glyphs the font's map names, Arabic in the glyphs of its letters' contextual
// forms; both are drawn from right to left.
TEST_P(PdfText, RightToLeftTextReadsInItsOwnOrder)
{
    TwoSizesReport report({u8("שלום עולם"), u8("مرحبا بالعالم")});
    const QString pdf = file(QStringLiteral("right-to-left.pdf"));
    writePdf(GetParam(), report.document, pdf);
    expectSameLines(pdfLines(pdf, Order::Reading), report.drawn, pdf);
}

// A bold face the font does not have is drawn twice over, a little apart; it reads once.
TEST_P(PdfText, ASyntheticBoldFaceReadsOnce)
{
    const QString family = QStringLiteral("DejaVu Math TeX Gyre");
    ASSERT_TRUE(QFontDatabase::families().contains(family));
    ASSERT_FALSE(QFontDatabase::styles(family).join(u' ').contains(QStringLiteral("Bold")));
    TwoSizesReport report({QStringLiteral("office 42"), QStringLiteral("Bold, not twice")}, [&](TFont &font) {
        font.setName(family);
        font.setProperty("Style", QVariant::fromValue(Graphics::TFontStyles(Graphics::fsBold)));
    });
    const QString pdf = file(QStringLiteral("synthetic-bold.pdf"));
    writePdf(GetParam(), report.document, pdf);
    expectSameLines(pdfLines(pdf), report.drawn, pdf);
}

INSTANTIATE_TEST_SUITE_P(Ways, PdfText, ::testing::Values(Way::SaveAsPdf, Way::PrinterToPdfFile),
                         [](const ::testing::TestParamInfo<Way> &info) {
                             return info.param == Way::SaveAsPdf ? std::string("SaveAsPdf") : std::string("PrinterToPdfFile");
                         });

TEST(PdfTextLayer, LeavesAPageAloneWhenItsTextObjectsAreNotTheRunsDrawn)
{
    TwoSizesReport report({u8("项目 目录")});
    QTemporaryDir folder;
    const QString alone = folder.filePath(QStringLiteral("alone.pdf"));
    writeAsTheWriterAlone(report.document, alone);
    QFile file(alone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QStringList runs = reporting::textRuns(report.document.pages.first());
    ASSERT_FALSE(runs.isEmpty());
    // One run fewer than the page drew: no glyph can be told what it stood for.
    EXPECT_EQ(reporting::withDrawnText(written, {runs.mid(1)}), written);
    EXPECT_NE(reporting::withDrawnText(written, {runs}), written);
}

TEST(PdfTextLayer, SaysWhyWhenThePdfCannotBeRead)
{
    try {
        reporting::withDrawnText(QByteArray("not a PDF at all"), {});
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("its text could not be given the characters drawn (")))
            << error.message().toStdString();
    }
}

} // namespace
