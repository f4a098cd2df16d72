// Placing elements by eye in an open preview: from a post to the layout table to the open page
// built again, and the frame time while an element is dragged, on the program's two windows
// over a generated layout.
#include "BenchContext.h"
#include "LayoutPage.h"
#include "PreviewCanvas.h"
#include "ProgramHarness.h"
#include "ReportBuilder.h"
#include "TQRPreviewWindow.h"
#include "TTable.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace bench {

namespace {

// The preview window as Button1Click opens it, following the layout table, kept open.
struct OpenPreview {
    explicit OpenPreview(const BenchDatabase &database) : harness(database, ProgramHarness::Windows::MainAndReport)
    {
        harness.main().layOutReport();
        harness.report().QuickRep1->setPageSource(harness.main().layoutPage());
        window = std::make_unique<TQRPreviewWindow>(reporting::buildReport(*harness.report().QuickRep1));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->followSource(harness.main().layoutPage());
        window->resize(1000, 900);
        window->show();
        window->actualSize();
        ProgramHarness::settle();
    }

    ProgramHarness harness;
    std::unique_ptr<TQRPreviewWindow> window;
};

// A post of com in the main window's table, then the event loop until the open page shows it:
// what the user waits for, the window's gathering of a burst of changes included.
void placementRebuild(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        OpenPreview open(context.database(rows));
        TTable &table = *open.harness.main().Table2;
        table.first();
        const qint64 key = *table.currentKey();
        int com = table.fieldByName(QStringLiteral("com"))->asInteger();
        auto shownLeft = [&] {
            for (const reporting::ElementBox &box : open.window->document().elementBoxes.value(0)) {
                if (box.tag == key) {
                    return box.box.left();
                }
            }
            return -1.0;
        };
        for (auto _ : state) {
            const double before = shownLeft();
            com = com == 40 ? 41 : 40;
            table.edit();
            table.fieldByName(QStringLiteral("com"))->setValue(com);
            table.post();
            require(QTest::qWaitFor([&] { return shownLeft() != before; }, 5000),
                    QStringLiteral("The open page of %1 rows was not built again after a post").arg(rows));
        }
        state.counters["rows"] = double(rows);
        state.counters["key"] = double(key);
    });
}

// One frame of a drag: the pointer moves a pixel and the canvas paints at once.
void placementDragFrame(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        OpenPreview open(context.database(rows));
        PreviewCanvas *canvas = open.window->canvas();
        const qint64 tag = open.window->document().elementBoxes.value(0).value(1).tag;
        const QRectF box = canvas->elementRect(tag);
        require(!box.isNull(), QStringLiteral("The first row's element is not on the page"));
        const QPoint from = box.center().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        int step = 0;
        for (auto _ : state) {
            step = (step + 1) % 40;
            QTest::mouseMove(canvas, from + QPoint(step, step));
            canvas->repaint();
        }
        require(canvas->dragging(), QStringLiteral("The drag ended while it was measured"));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, from);
        state.counters["rows"] = double(rows);
    });
}

} // namespace

void registerPlacementBenchmarks(BenchContext &context)
{
    for (const qint64 rows : {qint64(1000)}) {
        benchmark::RegisterBenchmark(benchName("placement_rebuild", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { placementRebuild(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(benchName("placement_drag_frame", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { placementDragFrame(state, context, rows); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace bench
