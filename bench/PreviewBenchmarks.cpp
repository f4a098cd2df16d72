// Goal 1: what "打印预览" does up to the recorded page (Button1Click with a preview host that
// records and returns), against the floor of drawing as many strings at the same places into
// the same kind of recording; and the memory the run's elements take.
#include "BenchContext.h"
#include "MemoryProbe.h"
#include "PageInspector.h"
#include "ProgramHarness.h"
#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "PagePainter.h"
#include "PreviewCanvas.h"
#include "TQRPreviewWindow.h"
#include "Unit2.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QPainter>
#include <QPicture>
#include <QPointer>

#include <ctime>
#include <map>
#include <vector>

namespace bench {

namespace {

// The strings a preview of the table draws, where it draws them (paper units, baseline) and in
// which font, read back from the program's own page.
struct FloorText {
    QString text;
    QPointF baseline;
    const QFont *font = nullptr;
};

class PreviewFixture {
public:
    PreviewFixture(const BenchDatabase &database) : harness(database, ProgramHarness::Windows::MainAndReport)
    {
        harness.preview();
        const auto &document = harness.previews().lastDocument();
        require(document && document->pages.size() == 1,
                QStringLiteral("The preview of %1 rows did not record exactly one page").arg(database.rowCount()));
        const reporting::PageInspector page(document->pages.front());
        // Two elements per row, and the one placed at design time.
        const qsizetype elements = harness.report().QRBand1->elements().size();
        require(elements == 2 * database.rowCount() + 1,
                QStringLiteral("The band holds %1 elements after a preview of %2 rows").arg(elements).arg(database.rowCount()));
        require(page.texts().size() == elements,
                QStringLiteral("The page of %1 rows shows %2 texts instead of %3")
                    .arg(database.rowCount()).arg(page.texts().size()).arg(elements));

        // The band draws its elements in order, so text i is element i's; each in the font the
        // builder chooses for it.
        const QList<TQRPrintable *> &band = harness.report().QRBand1->elements();
        texts.reserve(std::size_t(elements));
        for (qsizetype i = 0; i < elements; ++i) {
            const reporting::RecordedText &recorded = page.texts().at(i);
            const auto *element = qobject_cast<const TQRDBText *>(band.at(i));
            require(element != nullptr, QStringLiteral("Element %1 of the band is not a text").arg(i));
            const TFont &font = element->effectiveFont();
            const QString key = font.toQFont().toString() + u'\n' + recorded.text;
            auto found = fonts.find(key);
            if (found == fonts.end()) {
                found = fonts.emplace(key, reporting::fontForText(font, recorded.text,
                                                                  reporting::pointsToPaperUnits(font.pointSizeF())))
                            .first;
            }
            texts.push_back({recorded.text, recorded.baseline * reporting::PaperUnitsPerMm, &found->second});
        }
    }

    ProgramHarness harness;
    // By the element's font and the text: the same font object for equal pairs, so the floor
    // changes fonts only where the page does.
    std::map<QString, QFont> fonts;
    std::vector<FloorText> texts;
};

PreviewFixture &previewFixture(BenchContext &context, qint64 rows)
{
    return context.fixture<PreviewFixture>(benchName("preview", rows), [&context, rows] {
        return std::make_unique<PreviewFixture>(context.database(rows));
    });
}

void previewBuild(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        PreviewFixture &fixture = previewFixture(context, rows);
        for (auto _ : state) {
            fixture.harness.preview();
        }
        const auto &document = fixture.harness.previews().lastDocument();
        require(document.has_value(), QStringLiteral("No preview was recorded"));
        state.counters["rows"] = double(rows);
        state.counters["page_bytes_per_element"] =
            double(document->pages.front().byteSize()) / double(fixture.texts.size());
    });
}

void previewFloor(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        const PreviewFixture &fixture = previewFixture(context, rows);
        qint64 pictureBytes = 0;
        for (auto _ : state) {
            QPicture picture;
            QPainter painter(&picture);
            painter.setPen(Qt::black);
            const QFont *current = nullptr;
            for (const FloorText &text : fixture.texts) {
                if (text.font != current) {
                    painter.setFont(*text.font);
                    current = text.font;
                }
                painter.drawText(text.baseline, text.text);
            }
            painter.end();
            pictureBytes = picture.size();
        }
        state.counters["rows"] = double(rows);
        state.counters["picture_bytes_per_element"] = double(pictureBytes) / double(fixture.texts.size());
    });
}

// One run on new windows: the peak resident memory over what the windows and the open report
// view took before it, per element made.
void previewMemory(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        ProgramHarness harness(context.database(rows), ProgramHarness::Windows::MainAndReport);
        MemoryProbe probe;
        qint64 growth = 0;
        for (auto _ : state) {
            require(probe.start(), QStringLiteral("The peak resident size cannot be reset through /proc/self/clear_refs"));
            harness.preview();
            growth = probe.growth();
        }
        const double elements = double(2 * rows);
        state.counters["elements"] = elements;
        state.counters["peak_growth_bytes"] = double(growth);
        state.counters["bytes_per_element"] = double(growth) / elements;
    });
}


// The sample layout with its last row's 内容 (what two of the elements print) `length`
// characters long: a value far longer than its VARCHAR(50), which SQLite stores as it is.
std::vector<LayoutRow> rowsWithLastText(qint64 length)
{
    std::vector<LayoutRow> rows = LayoutTable::sampleRows();
    const QString piece = QStringLiteral("二〇二四年度销售汇总报表 Sales summary 2024, 第一季度。");
    QString text = piece.repeated(length / piece.size() + 1);
    text.truncate(length);
    rows.back().content = text;
    return rows;
}

// "打印预览" up to the page on screen: the build, then the recorded page painted once at zoom
// 100 as the preview window paints it; and the peak memory the run took over the open windows.
void previewLongText(benchmark::State &state, BenchContext &context, qint64 length)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        const BenchDatabase database(rowsWithLastText(length));
        ProgramHarness harness(database, ProgramHarness::Windows::MainAndReport);
        MemoryProbe probe;
        require(probe.start(), QStringLiteral("The peak resident size cannot be reset through /proc/self/clear_refs"));
        for (auto _ : state) {
            harness.preview();
            const auto &document = harness.previews().lastDocument();
            require(document && document->pages.size() == 1, QStringLiteral("The preview did not record one page"));
            const reporting::Page &page = document->pages.front();
            const double scale = 96.0 / 25.4 / reporting::PaperUnitsPerMm;
            QImage image(QSize(int(page.boundingRect().width() * scale) + 1, int(page.boundingRect().height() * scale) + 1),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            reporting::paintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(page.boundingRect().size()) * scale));
        }
        state.counters["text_length"] = double(length);
        state.counters["peak_growth_bytes"] = double(probe.growth());
        state.counters["page_bytes"] = double(harness.previews().lastDocument()->pages.front().byteSize());
    });
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The preview window of a built page, shown at the size the window gives itself and painted
// once, as the user first sees it.
struct ShownPreview {
    explicit ShownPreview(reporting::ReportDocument document) : window(new TQRPreviewWindow(std::move(document)))
    {
        window->show();
        window->repaint();
        QCoreApplication::processEvents();
    }
    ~ShownPreview()
    {
        window->close();
        ProgramHarness::settle();
    }
    QPointer<TQRPreviewWindow> window;
};

struct ZoomFixture {
    explicit ZoomFixture(const BenchDatabase &database) : harness(database, ProgramHarness::Windows::MainAndReport)
    {
        harness.preview();
        const auto &document = harness.previews().lastDocument();
        require(document && document->pages.size() == 1, QStringLiteral("The preview did not record one page"));
        shown = std::make_unique<ShownPreview>(*document);
    }
    ProgramHarness harness;
    std::unique_ptr<ShownPreview> shown;
};

// The shared zoom fixture, its window at `startZoom` (fit page when 0).
ZoomFixture &zoomFixtureAt(BenchContext &context, qint64 rows, double startZoom)
{
    ZoomFixture &fixture = context.fixture<ZoomFixture>(benchName("preview_zoom", rows), [&context, rows] {
        return std::make_unique<ZoomFixture>(context.database(rows));
    });
    TQRPreviewWindow &window = *fixture.shown->window;
    if (startZoom > 0) {
        window.setZoomFactor(startZoom);
    } else {
        window.fitPage();
    }
    return fixture;
}

// One zoom step in the open preview window (in, then out on the next iteration, so that every
// step is a change) and the repaint of what the window shows, which the step causes; starting
// from the window's own zoom (fit page), or from 400 % scrolled to the page's corner.
void previewZoomStep(benchmark::State &state, BenchContext &context, qint64 rows, double startZoom)
{
    runGuarded(state, context, [&] {
        ZoomFixture &fixture = zoomFixtureAt(context, rows, startZoom);
        TQRPreviewWindow &window = *fixture.shown->window;
        window.repaint();
        QCoreApplication::processEvents();
        bool in = true;
        double cpu = 0;
        for (auto _ : state) {
            const double before = processCpuSeconds();
            window.action(in ? QStringLiteral("zoomIn") : QStringLiteral("zoomOut"))->trigger();
            window.scrollArea()->viewport()->repaint();
            cpu += processCpuSeconds() - before;
            in = !in;
        }
        state.counters["rows"] = double(rows);
        state.counters["cpu_seconds_per_step"] = cpu / double(state.iterations());
    });
}

// What one zoom step must draw at the window's present zoom and scroll, and nothing else: the calls the canvas's
// drawing of the page hands the raster (the shown boxes and glyph runs, after the search for
// hidden records), kept once, then made again straight on a QPainter in the fewest calls that
// give the same pixels (a run of boxes in one brush in one drawRects, state set only where it
// changes). The image is the canvas's: its size, its format, the tiles the window shows as the
// clip, the desk and the paper under the page; only the calls are timed.
struct FloorDrawing {
    explicit FloorDrawing(ZoomFixture &fixture)
    {
        TQRPreviewWindow &window = *fixture.shown->window;
        const PreviewCanvas &canvas = *window.canvas();
        const QRectF page = canvas.pageRect();
        target = QRectF(QPointF(0, 0), page.size());
        require(canvas.devicePixelRatioF() == 1.0, QStringLiteral("The floor assumes one device pixel per pixel"));
        // The tiles the canvas draws for what the window shows, as the canvas finds them.
        const QRect exposed = canvas.visibleRegion().boundingRect().intersected(page.toAlignedRect())
                                  .translated(-page.topLeft().toPoint());
        QSize size = page.size().toSize();
        constexpr int Tile = 256;
        clip = QRect(QPoint(exposed.left() / Tile * Tile, exposed.top() / Tile * Tile),
                     QPoint((exposed.right() / Tile + 1) * Tile - 1, (exposed.bottom() / Tile + 1) * Tile - 1))
                   .intersected(QRect(QPoint(0, 0), size));
        // A page image larger than the canvas keeps (4096 × 4096 pixels, from 500 %) is not
        // made: the canvas draws the page straight on itself where the window shows it.
        if (qint64(size.width()) * size.height() > 4096LL * 4096LL) {
            const QRect part = canvas.visibleRegion().boundingRect();
            size = part.size();
            target = page.translated(-QPointF(part.topLeft()));
            clip = QRect(QPoint(0, 0), size);
        }
        require(!clip.isEmpty(), QStringLiteral("The preview shows no part of its page"));

        const reporting::Page &shown = fixture.harness.previews().lastDocument()->pages.front();
        reporting::PageRecorder recorder(shown.boundingRect());
        const reporting::Page paper = recorder.take();
        background = QImage(size, QImage::Format_RGB32);
        background.fill(Qt::black);
        expected = background;
        const auto prepare = [&](QImage &image, const reporting::Page &drawn, reporting::PlayBuffers *buffers) {
            QPainter painter(&image);
            painter.setClipRect(clip);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(clip, PreviewCanvas::DeskColor);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            reporting::paintPage(drawn, painter, target, QRectF(clip), buffers);
        };
        // The paper alone (an empty page of the same sheet), then the page drawn as the canvas
        // draws it, its calls kept.
        prepare(background, paper, nullptr);
        reporting::PlayBuffers buffers;
        buffers.keepCalls(&calls);
        prepare(expected, shown, &buffers);
        require(!calls.empty(), QStringLiteral("The page's drawing made no calls"));
        for (const reporting::PlayedCall &call : calls) {
            boxes += call.kind == reporting::PlayedCall::Kind::Box;
            parts += call.kind == reporting::PlayedCall::Kind::Glyphs && !call.clip.isNull();
            laidOut += call.kind == reporting::PlayedCall::Kind::Text;
        }
        // The calls made again must give the page's pixels, or this is no floor.
        QImage again = background;
        draw(again, false);
        require(again == expected, QStringLiteral("The floor's calls do not give the page's pixels"));
    }

    // The kept calls on `image` (the boxes alone when `boxesOnly`).
    void draw(QImage &image, bool boxesOnly) const
    {
        QPainter painter(&image);
        painter.setClipRect(clip);
        painter.setClipRect(target, Qt::IntersectClip);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        std::vector<QRectF> run;
        const reporting::PlayedCall *runState = nullptr;
        const auto fill = [&] {
            if (!run.empty()) {
                painter.drawRects(run.data(), int(run.size()));
                run.clear();
            }
        };
        const auto set = [&](const reporting::PlayedCall &call) {
            if (painter.transform() != call.transform) {
                painter.setTransform(call.transform);
            }
            if (painter.pen() != call.pen) {
                painter.setPen(call.pen);
            }
            if (painter.brush() != call.brush) {
                painter.setBrush(call.brush);
            }
            if (painter.testRenderHint(QPainter::Antialiasing) != call.antialiased) {
                painter.setRenderHint(QPainter::Antialiasing, call.antialiased);
            }
        };
        for (const reporting::PlayedCall &call : calls) {
            if (call.kind == reporting::PlayedCall::Kind::Box) {
                // Boxes without an outline fill alike one call or many; outlined ones are drawn
                // each on its own (a call's outlines come after all its fills).
                const bool joins = runState && call.pen.style() == Qt::NoPen && runState->pen.style() == Qt::NoPen
                                   && call.brush == runState->brush && call.transform == runState->transform
                                   && call.antialiased == runState->antialiased;
                if (!joins) {
                    fill();
                    set(call);
                }
                run.push_back(call.box);
                runState = &call;
                continue;
            }
            fill();
            runState = nullptr;
            if (boxesOnly) {
                continue;
            }
            set(call);
            if (call.kind == reporting::PlayedCall::Kind::Text) {
                if (painter.font() != call.font) {
                    painter.setFont(call.font);
                }
                painter.drawText(call.box, call.flags, call.text);
            } else if (call.clip.isNull()) {
                painter.drawGlyphRun(call.at, call.glyphs);
            } else {
                painter.save();
                painter.resetTransform();
                painter.setClipRect(call.clip, Qt::IntersectClip);
                painter.setTransform(call.transform);
                painter.drawGlyphRun(call.at, call.glyphs);
                painter.restore();
            }
        }
        fill();
    }

    QRectF target;
    QRect clip;
    QImage background;
    QImage expected;
    std::vector<reporting::PlayedCall> calls;
    qint64 boxes = 0;
    qint64 parts = 0;
    qint64 laidOut = 0;
};

// The floor of the zoom steps previewZoomStep makes from `startZoom` (fit page when 0): the
// raster's CPU time for the calls the step in and the step back out draw, taken in turn as the
// steps are, or for their boxes alone.
void previewZoomFloor(benchmark::State &state, BenchContext &context, qint64 rows, double startZoom, bool boxesOnly)
{
    runGuarded(state, context, [&] {
        ZoomFixture &fixture = zoomFixtureAt(context, rows, startZoom);
        TQRPreviewWindow &window = *fixture.shown->window;
        std::vector<std::unique_ptr<FloorDrawing>> floors;
        for (const QString &action : {QStringLiteral("zoomIn"), QStringLiteral("zoomOut")}) {
            window.repaint();
            QCoreApplication::processEvents();
            window.action(action)->trigger();
            window.scrollArea()->viewport()->repaint();
            QCoreApplication::processEvents();
            floors.push_back(std::make_unique<FloorDrawing>(fixture));
        }
        double cpu = 0;
        std::size_t step = 0;
        for (auto _ : state) {
            const FloorDrawing &floor = *floors[step++ % floors.size()];
            QImage image = floor.background;
            // Copied before the clock starts.
            image.detach();
            const double before = processCpuSeconds();
            floor.draw(image, boxesOnly);
            cpu += processCpuSeconds() - before;
        }
        state.counters["rows"] = double(rows);
        for (std::size_t i = 0; i < floors.size(); ++i) {
            const FloorDrawing &floor = *floors[i];
            const std::string to = i == 0 ? "in_" : "out_";
            state.counters[to + "boxes"] = double(floor.boxes);
            state.counters[to + "glyph_runs"] = double(qint64(floor.calls.size()) - floor.boxes - floor.laidOut);
            state.counters[to + "glyph_parts"] = double(floor.parts);
            state.counters[to + "laid_out_texts"] = double(floor.laidOut);
        }
        state.counters["cpu_seconds_per_step"] = cpu / double(state.iterations());
    });
}

// A host that shows the preview window and paints it once, then closes it: "打印预览" up to
// the first page on screen.
class FirstPaintHost : public reporting::WindowPreviewHost {
public:
    void show(TQRPreviewWindow &window) override
    {
        window.show();
        window.repaint();
        painted = window.canvas()->isVisible();
    }
    void wait(TQRPreviewWindow &window) override { window.close(); }
    bool painted = false;
};

void previewFirstPage(benchmark::State &state, BenchContext &context, qint64 rows)
{
    runGuarded(state, context, [&] {
        context.dropFixture();
        ProgramHarness harness(context.database(rows), ProgramHarness::Windows::MainAndReport);
        FirstPaintHost host;
        harness.report().QuickRep1->setPreviewHost(&host);
        for (auto _ : state) {
            host.painted = false;
            harness.preview();
            require(host.painted, QStringLiteral("The preview window did not paint its page"));
        }
        harness.report().QuickRep1->setPreviewHost(&harness.previews());
        state.counters["rows"] = double(rows);
    });
}
} // namespace

void registerPreviewBenchmarks(BenchContext &context)
{
    for (const qint64 rows : {qint64(10), qint64(1000), qint64(10000), qint64(100000)}) {
        const benchmark::TimeUnit unit = rows >= 1000 ? benchmark::kMillisecond : benchmark::kMicrosecond;
        benchmark::RegisterBenchmark(benchName("preview_build", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { previewBuild(state, context, rows); })
            ->Unit(unit)->UseRealTime();
        benchmark::RegisterBenchmark(benchName("preview_floor", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { previewFloor(state, context, rows); })
            ->Unit(unit)->UseRealTime();
        benchmark::RegisterBenchmark(benchName("preview_memory", rows).c_str(),
                                     [&context, rows](benchmark::State &state) { previewMemory(state, context, rows); })
            ->Unit(unit)->UseRealTime()->Iterations(1);
    }
    benchmark::RegisterBenchmark("preview_zoom_step/100000",
                                 [&context](benchmark::State &state) { previewZoomStep(state, context, 100000, 0); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("preview_zoom_step_400/100000",
                                 [&context](benchmark::State &state) { previewZoomStep(state, context, 100000, 4.0); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    // The zoom steps' floors: what the raster alone takes for what the steps draw.
    benchmark::RegisterBenchmark("preview_zoom_floor/100000", [&context](benchmark::State &state) {
        previewZoomFloor(state, context, 100000, 0, false);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("preview_zoom_floor_400/100000", [&context](benchmark::State &state) {
        previewZoomFloor(state, context, 100000, 4.0, false);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("preview_zoom_floor_boxes/100000", [&context](benchmark::State &state) {
        previewZoomFloor(state, context, 100000, 0, true);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("preview_first_page/100000",
                                 [&context](benchmark::State &state) { previewFirstPage(state, context, 100000); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    for (const qint64 length : {qint64(50), qint64(5000000)}) {
        benchmark::RegisterBenchmark(benchName("preview_last_text", length).c_str(),
                                     [&context, length](benchmark::State &state) { previewLongText(state, context, length); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace bench
