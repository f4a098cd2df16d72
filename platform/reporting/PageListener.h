#pragma once

#include "Page.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>


namespace reporting {

// One text item as the painter hands it to a device. Places are in millimetres from the
// sheet's top-left corner: `topLeft` is where the item's box starts (baseline minus the font's
// ascent).
struct RecordedText {
    QString text;
    QPointF topLeft;
    QPointF baseline;
    double width = 0;
    QFont font;
    QColor color;
};

// A filled area (element backgrounds, band colours) in millimetres, with its colour.
struct RecordedRect {
    QRectF rect;
    QColor color;
};

// A stroked line (frames) in millimetres, with its colour and width.
struct RecordedLine {
    QLineF line;
    QColor color;
    double width = 0;
};

class PageListeningEngine;

// A device the size of a built page that draws nothing and keeps what it is handed, exactly
// as a printer or the PDF writer is handed it: each text item (Qt splits a line where the script
// or the font changes, one item each), each fill and each line. It claims the page's own
// resolution, so playing a page into it does not rescale and places come out in paper units,
// kept in millimetres. The PDF text layer reads the text items a page gives its writer through
// it; the tests' page inspector reads everything.
class PageListener : public QPaintDevice {
public:
    explicit PageListener(const Page &page);
    ~PageListener() override;
    PageListener(const PageListener &) = delete;
    PageListener &operator=(const PageListener &) = delete;

    QPaintEngine *paintEngine() const override;

    // In drawing order.
    const QList<RecordedText> &texts() const;
    const QList<RecordedRect> &rects() const;
    const QList<RecordedLine> &lines() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::unique_ptr<PageListeningEngine> m_engine;
};

} // namespace reporting
