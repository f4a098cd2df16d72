// Goal 5: the PDF the preview window saves for the sample report (the sample rows), with its
// fonts embedded as subsets: its size, and whether every font is embedded and subset. Also the
// save alone, as Qt's PDF writer makes the file by itself and as Save as PDF makes it with the
// text layer corrected, so that one run shows what the correction costs.
#include "BenchContext.h"
#include "PagePainter.h"
#include "ProgramHarness.h"
#include "ReportOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace bench {

namespace {

class SampleReport {
public:
    SampleReport() : database(LayoutTable::sampleRows()), harness(database, ProgramHarness::Windows::MainAndReport)
    {
        require(folder.isValid(), QStringLiteral("Cannot make a temporary folder for the PDF"));
        pdf = folder.filePath(QStringLiteral("sample.pdf"));
        harness.previews().setPdfFile(pdf);
    }
    BenchDatabase database;
    ProgramHarness harness;
    QTemporaryDir folder;
    QString pdf;
};

// Font descriptors of a PDF (uncompressed objects, as Qt and qpdf write them, in whatever order
// their keys come): how many name a font file (embedded) and how many of those carry a subset tag
// ("/FontName /ABCDEF+Name").
struct PdfFonts {
    int fonts = 0;
    int embedded = 0;
    int subsets = 0;
};

PdfFonts pdfFonts(const QByteArray &pdf)
{
    PdfFonts found;
    const QString text = QString::fromLatin1(pdf);
    // A whole dictionary without nested ones (a descriptor has none) that says it is a descriptor.
    static const QRegularExpression descriptor(
        QStringLiteral("<<((?:(?!<<|>>).)*/Type\\s*/FontDescriptor(?:(?!<<|>>).)*)>>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression subsetName(QStringLiteral("/FontName\\s*/[A-Z]{6}\\+"));
    for (auto match = descriptor.globalMatch(text); match.hasNext();) {
        const QString body = match.next().captured(1);
        ++found.fonts;
        if (body.contains(QStringLiteral("/FontFile"))) {
            ++found.embedded;
            if (subsetName.match(body).hasMatch()) {
                ++found.subsets;
            }
        }
    }
    return found;
}

void samplePdf(benchmark::State &state, BenchContext &context)
{
    runGuarded(state, context, [&] {
        SampleReport &report = context.fixture<SampleReport>("pdf", [] { return std::make_unique<SampleReport>(); });
        for (auto _ : state) {
            QFile::remove(report.pdf);
            report.harness.preview();
        }
        require(report.harness.previews().pdfError().isEmpty(), report.harness.previews().pdfError());
        QFile file(report.pdf);
        require(file.open(QIODevice::ReadOnly), QStringLiteral("The preview saved no PDF at %1").arg(report.pdf));
        const QByteArray bytes = file.readAll();
        const PdfFonts fonts = pdfFonts(bytes);
        require(fonts.fonts > 0, QStringLiteral("The PDF has no font descriptors"));
        state.counters["pdf_bytes"] = double(bytes.size());
        state.counters["fonts"] = fonts.fonts;
        state.counters["fonts_embedded"] = fonts.embedded;
        state.counters["fonts_subset"] = fonts.subsets;
        if (!context.pdfCopy().isEmpty()) {
            QFile::remove(context.pdfCopy());
            require(QFile::copy(report.pdf, context.pdfCopy()), QStringLiteral("Cannot copy the PDF to %1").arg(context.pdfCopy()));
        }
    });
}

// The pages as Qt's PDF writer makes the file by itself: what Save as PDF did before the text
// layer was corrected.
void writeWithTheWriterAlone(const reporting::ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("reportpad"));
    writer.setPageLayout(QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    for (qsizetype page = 0; page < document.pages.size(); ++page) {
        if (page > 0) {
            writer.newPage();
        }
        reporting::paintPage(document.pages[page], painter,
                             QRectF(QPointF(0, 0), QSizeF(writer.pageLayout().fullRectPixels(writer.resolution()).size())));
    }
    require(painter.end(), QStringLiteral("Qt's PDF writer could not finish %1").arg(fileName));
}

void samplePdfSave(benchmark::State &state, BenchContext &context, bool corrected)
{
    runGuarded(state, context, [&] {
        SampleReport &report = context.fixture<SampleReport>("pdf", [] { return std::make_unique<SampleReport>(); });
        if (!report.harness.previews().lastDocument()) {
            report.harness.preview();
        }
        require(report.harness.previews().lastDocument().has_value(), QStringLiteral("The preview recorded no pages"));
        const reporting::ReportDocument document = *report.harness.previews().lastDocument();
        const QString pdf = report.folder.filePath(corrected ? QStringLiteral("saved.pdf") : QStringLiteral("writer-alone.pdf"));
        for (auto _ : state) {
            if (corrected) {
                reporting::savePdf(document, pdf);
            } else {
                writeWithTheWriterAlone(document, pdf);
            }
        }
        state.counters["pdf_bytes"] = double(QFileInfo(pdf).size());
    });
}

} // namespace

void registerPdfBenchmarks(BenchContext &context)
{
    benchmark::RegisterBenchmark("pdf_sample_report", [&context](benchmark::State &state) { samplePdf(state, context); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("pdf_save_writer_alone",
                                 [&context](benchmark::State &state) { samplePdfSave(state, context, false); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("pdf_save_text_corrected",
                                 [&context](benchmark::State &state) { samplePdfSave(state, context, true); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bench
