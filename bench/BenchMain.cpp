// The benchmarks' program: a QApplication on the offscreen platform (unless QT_QPA_PLATFORM
// says otherwise), every box answered without a window, the Google Benchmark run, then the
// goals table. Besides Google Benchmark's own flags it takes
//   --reportpad_pdf_copy=<file>   where to copy the sample report's PDF for a look afterwards
// and exits with 0 even when goals are missed (the table says which), 1 when it cannot run.
#include "BenchContext.h"
#include "GoalReporter.h"

#include <QApplication>

#include <cstring>
#include <iostream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    testsupport::RecordingDialogs dialogs;
    forms::ScopedDialogs installed(dialogs);
    bench::BenchContext context(dialogs, QStringLiteral(REPORTPAD_BENCH_STARTUP_DRIVER),
                                QStringLiteral(REPORTPAD_BENCH_EMPTY_WINDOW));

    const char pdfFlag[] = "--reportpad_pdf_copy=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], pdfFlag, sizeof pdfFlag - 1) == 0) {
            context.setPdfCopy(QString::fromLocal8Bit(argv[i] + sizeof pdfFlag - 1));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;

    bench::registerPreviewBenchmarks(context);
    bench::registerBrowseBenchmarks(context);
    bench::registerPostBenchmarks(context);
    bench::registerStartupBenchmarks(context);
    bench::registerPdfBenchmarks(context);
    bench::registerPlacementBenchmarks(context);
    bench::registerServerBenchmarks(context);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    context.clear();
    bench::stopServerBenchmarks();
    benchmark::Shutdown();
    reporter.printGoals(std::cout);
    return 0;
}
