#pragma once

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

class QPainter;

namespace reporting {

struct PageRecords;
struct PlayRoom;
class PageRecordingEngine;
class LineProbe;

// One drawing call a page made on the screen's raster, with the painter's state it was made in:
// a box (paper units), a run of glyphs (clipped to `clip`, device pixels, when that is not
// null) or a text laid out by drawText. Kept only when asked for, to measure what the raster
// alone costs for what a drawing shows.
struct PlayedCall {
    enum class Kind : quint8 { Box, Glyphs, Text };
    Kind kind = Kind::Box;
    bool antialiased = false;
    QTransform transform;
    QPen pen;
    QBrush brush;
    QRectF box;
    QGlyphRun glyphs;
    QPointF at;
    QRect clip;
    QFont font;
    int flags = 0;
    QString text;
};

// The room a drawing of part of a page works in (which records show there, which pixels later
// boxes fill), kept by a view that draws its page again at each zoom step and scroll, so that
// a drawing allocates nothing in proportion to the page. Freed with its owner or by release().
class PlayBuffers {
public:
    PlayBuffers();
    ~PlayBuffers();
    PlayBuffers(const PlayBuffers &) = delete;
    PlayBuffers &operator=(const PlayBuffers &) = delete;

    void release();
    // The calls the next drawings make are appended to `calls` (none when null).
    void keepCalls(std::vector<PlayedCall> *calls) { m_calls = calls; }

private:
    friend class Page;
    std::unique_ptr<PlayRoom> m_room;
    std::vector<PlayedCall> *m_calls = nullptr;
};

// One built page: what the builder's painter drew, kept as compact records (a box, a text item
// with its place, its text and font by index, a change of pen or brush) in paper units from the
// sheet's corner. A value: copies share the records, which never change once recorded.
//
// A page is drawn only by play(), which makes the painter calls a played-back vector recording
// of the same drawing would make, in the same order, so a printer, the PDF writer and the
// screen get what they always got; given the area that is to show, it leaves out the boxes and
// texts that cannot reach it, so drawing a part of a page costs what the part holds.
class Page {
public:
    // A page with nothing on it and no paper.
    Page();

    bool isNull() const { return !m_records; }
    // The sheet, in paper units: (0, 0) and the paper's size.
    QRect boundingRect() const;
    // The resolution the page was recorded at: a painter on a device of another resolution is
    // scaled by the ratio, as a played recording is.
    int logicalDpiX() const;
    int logicalDpiY() const;
    // What the records take in memory, in bytes (an estimate that counts every list's capacity).
    qsizetype byteSize() const;
    // How many text items the page holds.
    qsizetype textCount() const;

    // Draws the page with `painter` in its current coordinates, which must be the page's paper
    // units scaled by the device's resolution over the page's (as paintPage() sets them up).
    // `exposed`, in the page's paper units, limits the drawing to what can reach it (everything
    // when it is empty); the painter's clip must keep the rest from showing. `buffers`, when
    // given, is the room that drawing works in, kept for the next one.
    void play(QPainter &painter, const QRectF &exposed = QRectF(), PlayBuffers *buffers = nullptr) const;

private:
    friend class PageRecorder;
    explicit Page(std::shared_ptr<const PageRecords> records);
    std::shared_ptr<const PageRecords> m_records;
};

// A line of text as QPainter::drawText(QPointF, QString) hands it to a page: the text items
// Qt's layout makes of it, each with its place from the baseline's start. Made once by
// PageRecorder::layOutLine() and recorded at any number of places by PageRecorder::drawLine(),
// so that a text printed again is not laid out again.
class PageLine {
public:
    QString text() const { return m_text; }
    // The line's advance, what QFontMetricsF::horizontalAdvance() gives for it.
    double advance() const { return m_advance; }
    // Whether drawLine() can record it without laying it out again: false when drawing it
    // draws more than text items (an underline, say), which drawLine() then leaves to drawText.
    bool isReplayable() const { return m_replayable; }

private:
    friend class PageRecorder;
    friend class PageRecordingEngine;
    friend class LineProbe;
    friend class LineEngine;
    struct Item {
        QPointF offset;
        double width;
        QString text;
        QFont font;
    };
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    QList<Item> m_items;
    double m_advance = 0;
    bool m_replayable = false;
};

// The device the builder draws a page on: it keeps what a painter hands it as a Page. The sheet
// is `paper` (paper units); the device claims the resolution a vector recording has, so text is
// laid out as it always was.
class PageRecorder : public QPaintDevice {
public:
    explicit PageRecorder(const QRect &paper);
    ~PageRecorder() override;
    PageRecorder(const PageRecorder &) = delete;
    PageRecorder &operator=(const PageRecorder &) = delete;

    QPaintEngine *paintEngine() const override;
    // What was drawn, once the painter has ended; the recorder starts empty again.
    Page take();

    // `text` laid out in `font` on one line as drawText(QPointF, QString) lays it out on this
    // device, recording nothing.
    PageLine layOutLine(const QFont &font, const QString &text) const;
    // What painter.drawText(baseline, line.text()) records, with `painter` active on this
    // recorder in the font the line was laid out in, without laying the text out again; falls
    // back to drawText where the painter's state is one the line was not laid out for.
    void drawLine(QPainter &painter, const QPointF &baseline, const PageLine &line);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class LineProbe;
    QRect m_paper;
    std::unique_ptr<PageRecordingEngine> m_engine;
    mutable std::unique_ptr<LineProbe> m_probe;
};

} // namespace reporting
