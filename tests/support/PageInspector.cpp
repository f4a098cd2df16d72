#include "PageInspector.h"

#include "ReportGeometry.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace reporting {

namespace {

// Listens to what a page draws, in paper units, and keeps it in millimetres.
class ListeningEngine : public QPaintEngine {
public:
    ListeningEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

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

    void drawPath(const QPainterPath &path) override
    {
        addFill(m_transform.map(path).boundingRect());
    }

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
        const double ascent = item.ascent() * scale;
        const double width = item.width() * scale;
        if (!texts.isEmpty()) {
            RecordedText &last = texts.last();
            const double lastEnd = (last.baseline.x() + last.width) * PaperUnitsPerMm;
            // Qt hands a line over in pieces, one per script; join the pieces that follow on.
            if (std::abs(last.baseline.y() * PaperUnitsPerMm - baseline.y()) < 0.5 && std::abs(lastEnd - baseline.x()) < 0.5
                && last.font == item.font()) {
                last.text += item.text();
                last.width += width / PaperUnitsPerMm;
                return;
            }
        }
        RecordedText text;
        text.text = item.text();
        text.baseline = baseline / PaperUnitsPerMm;
        text.topLeft = QPointF(baseline.x(), baseline.y() - ascent) / PaperUnitsPerMm;
        text.width = width / PaperUnitsPerMm;
        text.font = item.font();
        text.color = m_pen.color();
        texts.append(text);
    }

    QList<RecordedText> texts;
    QList<RecordedRect> rects;
    QList<RecordedLine> lines;

private:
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

// A device the size of the page that only listens. It claims the recording's own resolution,
// so playing does not rescale and the engine sees paper units.
class ListeningDevice : public QPaintDevice {
public:
    explicit ListeningDevice(const QPicture &page) : m_page(page) {}
    ~ListeningDevice() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    ListeningEngine &engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_page.boundingRect().width();
        case PdmHeight:
            return m_page.boundingRect().height();
        case PdmWidthMM:
            return int(m_page.boundingRect().width() / PaperUnitsPerMm);
        case PdmHeightMM:
            return int(m_page.boundingRect().height() / PaperUnitsPerMm);
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_page.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_page.logicalDpiY();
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

private:
    const QPicture &m_page;
    mutable ListeningEngine m_engine;
};

} // namespace

PageInspector::PageInspector(const QPicture &page)
{
    ListeningDevice device(page);
    {
        QPainter painter(&device);
        QPicture playing(page);
        playing.play(&painter);
    }
    m_texts = std::move(device.engine().texts);
    m_rects = std::move(device.engine().rects);
    m_lines = std::move(device.engine().lines);
}

QStringList PageInspector::strings() const
{
    QStringList result;
    for (const RecordedText &text : m_texts) {
        result.append(text.text);
    }
    return result;
}

QList<RecordedText> recordedTexts(const QPicture &page)
{
    return PageInspector(page).texts();
}

} // namespace reporting
