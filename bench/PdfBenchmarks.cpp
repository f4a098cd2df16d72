// Goal 5: the PDF the preview window saves for the sample report (the sample rows), with its
// fonts embedded as subsets: its size, and whether every font is embedded and subset.
#include "BenchContext.h"
#include "ProgramHarness.h"

#include <QFile>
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

// Font dictionaries of a PDF (uncompressed objects, as Qt writes them): how many name a font
// file (embedded) and how many of those carry a subset tag ("/BaseFont /ABCDEF+Name").
struct PdfFonts {
    int fonts = 0;
    int embedded = 0;
    int subsets = 0;
};

PdfFonts pdfFonts(const QByteArray &pdf)
{
    PdfFonts found;
    const QString text = QString::fromLatin1(pdf);
    static const QRegularExpression descriptor(QStringLiteral("/Type\\s*/FontDescriptor(.*?)>>"),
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

} // namespace

void registerPdfBenchmarks(BenchContext &context)
{
    benchmark::RegisterBenchmark("pdf_sample_report", [&context](benchmark::State &state) { samplePdf(state, context); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

} // namespace bench
