/*
 * Turns painter calls into three lists of texts, fills and lines, measured in millimetres. A
 * painter opened on the listener gets the engine from paintEngine(), and Page::play() then drives
 * that engine. State updates leave the current brush, pen and transform in members, and the
 * drawing calls that follow read them to map geometry to paper units before dividing by
 * PaperUnitsPerMm. The lists are filled only while something is played, so they are read
 * afterwards.
 */
#include "PageListener.h"

#include "ReportGeometry.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>

#include <climits>
#include <cmath>

namespace reporting {

// Listens to what a page draws, in paper units, and keeps it in millimetres.
class PageListeningEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating transforms or brushes itself, so
    // coordinates arrive unmapped and each drawing call has to apply m_transform.
    PageListeningEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are valid news; the others keep their values from earlier
    // updates.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyBrush) {
            m_brush = state.brush();
        }
        if (state.state() & DirtyPen) {
            m_pen = state.pen();
        }
        if (state.state() & DirtyTransform) {
            m_transform = state.transform();
        }
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            addFill(m_transform.mapRect(rects[i]));
        }
    }

    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            addFill(m_transform.mapRect(QRectF(rects[i])));
        }
    }

    void drawLines(const QLineF *segments, int count) override
    {
        // The square root of the determinant's size is the mean scale of both axes: scaling by 2
        // each way gives 4, hence 2, and a pen 3 wide counts as 6 paper units.
        const double scale = std::sqrt(std::abs(m_transform.determinant()));
        for (int i = 0; i < count; ++i) {
            const QLineF mapped = m_transform.map(segments[i]);
            lines.append({QLineF(mapped.p1() / PaperUnitsPerMm, mapped.p2() / PaperUnitsPerMm), m_pen.color(),
                          m_pen.widthF() * scale / PaperUnitsPerMm});
        }
    }

    void drawLines(const QLine *segments, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(segments[i]);
            drawLines(&line, 1);
        }
    }

    // A path is kept as its bounding box only, taken after mapping so that a rotation is included.
    void drawPath(const QPainterPath &path) override { addFill(m_transform.map(path).boundingRect()); }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // Playback hands lines over as two-point polylines.
        if (mode == PolylineMode) {
            for (int i = 1; i < count; ++i) {
                const QLineF segment(points[i - 1], points[i]);
                drawLines(&segment, 1);
            }
            return;
        }
        addFill(m_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect());
    }

    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        const QPointF baseline = m_transform.map(point);
        const double scale = std::sqrt(std::abs(m_transform.determinant()));
        RecordedText text;
        text.text = item.text();
        text.baseline = baseline / PaperUnitsPerMm;
        // y grows downwards, so the top lies above the baseline: baseline 100, ascent 8 and scale
        // 2 give 84 paper units.
        text.topLeft = QPointF(baseline.x(), baseline.y() - item.ascent() * scale) / PaperUnitsPerMm;
        text.width = item.width() * scale / PaperUnitsPerMm;
        text.font = item.font();
        // QPainter draws text with the pen, not the brush.
        text.color = m_pen.color();
        texts.append(text);
    }

    QList<RecordedText> texts;
    QList<RecordedRect> rects;
    QList<RecordedLine> lines;

private:
    // `area` is already mapped to paper units. Without a brush nothing is kept, so a shape that is
    // merely outlined leaves no entry.
    void addFill(const QRectF &area)
    {
        if (m_brush.style() == Qt::NoBrush) {
            return;
        }
        const QRectF millimetres(area.x() / PaperUnitsPerMm, area.y() / PaperUnitsPerMm, area.width() / PaperUnitsPerMm,
                                 area.height() / PaperUnitsPerMm);
        rects.append({millimetres, m_brush.color()});
    }

    QBrush m_brush;
    QPen m_pen;
    QTransform m_transform;
};

PageListener::PageListener(const Page &page)
    : m_size(page.boundingRect().size()), m_dpiX(page.logicalDpiX()), m_dpiY(page.logicalDpiY()),
      m_engine(std::make_unique<PageListeningEngine>())
{
}

// Defined here because the header only declares the engine, and unique_ptr needs the complete type
// to delete it.
PageListener::~PageListener() = default;

QPaintEngine *PageListener::paintEngine() const
{
    return m_engine.get();
}

const QList<RecordedText> &PageListener::texts() const
{
    return m_engine->texts;
}

const QList<RecordedRect> &PageListener::rects() const
{
    return m_engine->rects;
}

const QList<RecordedLine> &PageListener::lines() const
{
    return m_engine->lines;
}

int PageListener::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // 25.4 / dpi in whole numbers, rounded down: 2100 units at 254 dpi give 2100 * 254 / 2540
        // = 210. qMax keeps a zero resolution from dividing by zero.
        return m_size.width() * 254 / (10 * qMax(1, m_dpiX));
    case PdmHeightMM:
        return m_size.height() * 254 / (10 * qMax(1, m_dpiY));
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return m_dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return m_dpiY;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

} // namespace reporting
