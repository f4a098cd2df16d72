/*
 * Turns a report's bands into recorded pages, with a box for each printed element. The builder
 * sorts bands by type, then run() walks title, column header, detail rows and summary, breaking
 * pages as they fill. Positions are in tenths of a millimetre from the paper's corner until
 * drawBand converts them to paper units. When progress is asked for, each printed element reports
 * a step, and a refusal unwinds the build as an exception that ends as an empty result.
 */
#include "ReportBuilder.h"
#include "ReportBuilder_p.h"

#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TQRBand.h"
#include "TQRPage.h"
#include "TQRPrintable.h"
#include "TQuickRep.h"

#include <QPainter>

#include <memory>

#include <algorithm>
#include <cmath>

namespace reporting {

namespace {

// Lays bands out page after page, recording each page once.
class PageBuilder {
public:
    PageBuilder(TQuickRep &report, BuildProgress *progress) : m_report(report), m_page(*report.page())
    {
        m_steps.progress = progress;
        const QSizeF paper = m_page.paperTenths();
        m_paperTenths = paper;
        // Margins wider than the paper give width 0 rather than a negative one.
        m_bandWidth = std::max(0.0, paper.width() - m_page.leftMargin() - m_page.rightMargin());
        const QList<TQRBand *> &bands = report.bands();
        for (qsizetype i = 0; i < bands.size(); ++i) {
            // Bands of one type keep the report's order; the index stored beside them counts
            // across all types.
            m_byType[bands[i]->bandType()].append(bands[i]);
            m_bandIndex.insert(bands[i], int(i));
        }
    }

    ReportDocument run()
    {
        ReportDocument document;
        document.pageSize = m_page.pageSize();
        document.orientation = m_page.pageOrientation();
        document.paperMm = m_paperTenths / 10.0;
        document.title = m_report.reportTitle();
        document.pixelsPerInch = m_report.pixelsPerInch();
        const TQRPrinterSettings &printer = *m_report.printerSettings();
        document.copies = std::max(1, printer.copies());
        document.duplex = printer.duplex();
        document.firstPage = printer.firstPage();
        document.lastPage = printer.lastPage();

        TDataSet *data = m_report.dataSet();
        // A missing, closed or empty data set counts as no rows. Without printIfEmpty the document
        // then returns with its settings but no pages; with it, the other bands still print.
        const bool hasRows = data && data->active() && !data->isEmpty();
        if (!hasRows && !m_report.printIfEmpty()) {
            return document;
        }

        if (m_steps.progress) {
            m_steps.total = plannedElements(hasRows ? data : nullptr);
        }
        startPage();
        placeAll(TQRBand::rbTitle);
        placeAll(TQRBand::rbColumnHeader);
        if (hasRows) {
            // This moves the data set's own cursor and leaves it at the end.
            for (data->first(); !data->eof(); data->next()) {
                placeAll(TQRBand::rbDetail);
            }
        }
        placeAll(TQRBand::rbSummary);
        // The last page joins m_pages only here, so this must precede the moves below, which also
        // make run() good for one call.
        finishPage(true);
        document.pages = std::move(m_pages);
        document.elementBoxes = std::move(m_pageBoxes);
        return document;
    }

    // A build stopped half-way: the page being drawn is let go.
    void abandon()
    {
        if (m_painter.isActive()) {
            m_painter.end();
        }
    }

private:
    // How many elements the build will print: every band's once; 0 (not known) when a detail
    // band prints some per row.
    qint64 plannedElements(TDataSet *data) const
    {
        // Page headers and footers count once though they repeat on each page, so the sum can fall
        // short; BuildSteps::element() allows for that.
        qint64 total = 0;
        for (const TQRBand *band : m_report.bands()) {
            // A data set does not say how many rows it has.
            if (band->bandType() == TQRBand::rbDetail && data && !band->elements().isEmpty()) {
                return 0;
            }
            if (band->bandType() != TQRBand::rbDetail) {
                total += band->elements().size();
            }
        }
        return total;
    }

    double footerHeight() const
    {
        double height = 0;
        for (const TQRBand *band : m_byType.value(TQRBand::rbPageFooter)) {
            height += band->size()->height();
        }
        return height;
    }

    void startPage()
    {
        if (!m_recorder) {
            m_recorder = std::make_unique<PageRecorder>(
                QRect(0, 0, int(std::lround(m_paperTenths.width() * PaperUnitsPerTenth)),
                      int(std::lround(m_paperTenths.height() * PaperUnitsPerTenth))));
        }
        // Each page needs a finishPage() before the next startPage(), since the one painter and
        // recorder serve them all.
        m_painter.begin(m_recorder.get());
        m_draw.painterReset();
        m_draw.recorder = m_recorder.get();
        m_boxes.clear();
        m_used = 0;
        m_hasContent = false;
        // Height open to bands, measured from the top margin like m_used: paper 2970 with margins
        // of 100 and a footer of 50 leaves 2720. The footer's room is kept on every page, as it
        // isn't known yet which will be last.
        m_bottom = m_paperTenths.height() - m_page.bottomMargin() - m_page.topMargin() - footerHeight();
        const bool first = m_pages.isEmpty();
        if (!first || m_report.options().testFlag(TQuickRep::FirstPageHeader)) {
            for (const TQRBand *band : m_byType.value(TQRBand::rbPageHeader)) {
                draw(*band);
            }
        }
        // Overlays start at the top margin and leave m_used alone, so other bands print over the
        // same area.
        for (const TQRBand *band : m_byType.value(TQRBand::rbOverlay)) {
            drawOne(*band, bandOrigin(m_page.leftMargin(), m_page.topMargin(), 0));
        }
    }

    void finishPage(bool last)
    {
        if (!last || m_report.options().testFlag(TQuickRep::LastPageFooter)) {
            double top = m_paperTenths.height() - m_page.bottomMargin() - footerHeight();
            for (const TQRBand *band : m_byType.value(TQRBand::rbPageFooter)) {
                drawOne(*band, QPointF(m_page.leftMargin(), top));
                top += band->size()->height();
            }
        }
        const QRectF content(m_page.leftMargin(), m_page.topMargin(), m_bandWidth,
                             m_paperTenths.height() - m_page.topMargin() - m_page.bottomMargin());
        // Drawn after the bands, so the page frame lies over them.
        drawFrame(m_painter, *m_report.frame(), toPaperUnits(content), m_report.pixelsPerInch());
        m_painter.end();
        // The painter must have ended before the recorder gives up its page. Boxes are appended in
        // step, so both lists share an index.
        m_pages.append(m_recorder->take());
        m_pageBoxes.append(m_boxes);
    }

    void placeAll(TQRBand::BandType type)
    {
        for (const TQRBand *band : m_byType.value(type)) {
            place(*band);
        }
    }

    void place(const TQRBand &band)
    {
        const double height = band.size()->height();
        // With 2720 available and 2700 used, a band of 50 moves to a new page, while one of 20
        // just fits. Page headers don't set m_hasContent, so a band too tall for any page is drawn
        // on a fresh one instead of breaking forever, and forceNewPage adds no blank page.
        if (m_hasContent && (band.forceNewPage() || m_used + height > m_bottom)) {
            finishPage(false);
            startPage();
        }
        draw(band);
        m_hasContent = true;
    }

    void draw(const TQRBand &band)
    {
        drawOne(band, bandOrigin(m_page.leftMargin(), m_page.topMargin(), m_used));
        m_used += band.size()->height();
    }

    void drawOne(const TQRBand &band, const QPointF &corner)
    {
        drawBand(m_painter, band, m_bandIndex.value(&band, -1), corner, m_bandWidth, m_draw, m_boxes,
                 m_steps.progress ? &m_steps : nullptr);
    }

    TQuickRep &m_report;
    const TQRPage &m_page;
    QSizeF m_paperTenths;
    double m_bandWidth = 0;
    QHash<int, QList<const TQRBand *>> m_byType;
    QHash<const TQRBand *, int> m_bandIndex;
    QList<Page> m_pages;
    QList<QList<ElementBox>> m_pageBoxes;
    std::unique_ptr<PageRecorder> m_recorder;
    QList<ElementBox> m_boxes;
    // Declared after m_recorder so that it is destroyed first: a painter must not outlive the
    // device it paints on.
    QPainter m_painter;
    DrawContext m_draw;
    BuildSteps m_steps;
    double m_used = 0;
    double m_bottom = 0;
    bool m_hasContent = false;
};

} // namespace

BuildProgress::~BuildProgress() = default;

void BuildSteps::element()
{
    ++done;
    // Once done passes a known total, the total rises with it: step 13 of a planned 12 is reported
    // as 13 of 13. An unknown total stays 0. Needs a non-null progress, which drawOne() ensures by
    // passing no steps otherwise.
    if (!progress->step(BuildProgress::Stage::Print, done, total > 0 ? std::max(total, done) : 0)) {
        throw BuildStopped{};
    }
}

ReportDocument buildReport(TQuickRep &report)
{
    return PageBuilder(report, nullptr).run();
}

std::optional<ReportDocument> buildReport(TQuickRep &report, BuildProgress *progress)
{
    // Built outside the try block so the handlers can still end its painter. Only a requested stop
    // becomes nullopt; other exceptions go on to the caller.
    PageBuilder builder(report, progress);
    try {
        return builder.run();
    } catch (const BuildStopped &) {
        builder.abandon();
        return std::nullopt;
    } catch (...) {
        builder.abandon();
        throw;
    }
}

void drawBand(QPainter &painter, const TQRBand &band, int bandIndex, const QPointF &corner, double bandWidth,
              DrawContext &context, QList<ElementBox> &boxes, BuildSteps *steps)
{
    // The background goes down first, then the elements in list order, then the band's frame on
    // top.
    const QRectF area = toPaperUnits(QRectF(corner, QSizeF(bandWidth, band.size()->height())));
    if (band.color() != Graphics::clNone) {
        painter.fillRect(area, paperColor(band.color()));
    }
    BandPrint print{painter, corner, bandWidth, context, {}};
    const QList<TQRPrintable *> &elements = band.elements();
    // A band of many elements (a preview's title band holds two per layout row) would
    // otherwise grow the list by doubling and hold the old and the new block at once when the
    // build peaks; bands of few elements leave it to grow.
    if (elements.size() > boxes.size()) {
        boxes.reserve(boxes.size() + elements.size());
    }
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // Boxes follow drawing order, which lets a search from the end find the topmost element.
        // The step comes after, so a stop takes effect between elements.
        boxes.append(ElementBox{elements[i]->print(print), bandIndex, int(i), elements[i]->tag()});
        if (steps) {
            steps->element();
        }
    }
    drawFrame(painter, *band.frame(), area, band.pixelsPerInch());
}

} // namespace reporting
