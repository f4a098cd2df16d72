#pragma once

#include <QPaintDevice>
#include <QRect>
#include <QRectF>

#include <memory>

class QPainter;

namespace reporting {

struct PageRecords;
class PageRecordingEngine;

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
    // when it is empty); the painter's clip must keep the rest from showing.
    void play(QPainter &painter, const QRectF &exposed = QRectF()) const;

private:
    friend class PageRecorder;
    explicit Page(std::shared_ptr<const PageRecords> records);
    std::shared_ptr<const PageRecords> m_records;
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

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QRect m_paper;
    std::unique_ptr<PageRecordingEngine> m_engine;
};

} // namespace reporting
