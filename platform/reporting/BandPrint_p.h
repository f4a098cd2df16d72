#pragma once

// Internal to the report engine, not for programs: what the page builder lends each element of
// a band while the band prints, and the drawing every kind of element shares.

#include "TextMeasureCache_p.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class TDataSet;
class TQRFrame;

namespace reporting {

// What drawing keeps from one element to the next while one painter records: the texts
// measured so far, and the font and pen the painter holds, so each is set (and recorded) only
// when it changes. Start a new one, or call painterReset(), whenever the painter begins again.
struct DrawContext {
    TextMeasureCache measures;
    // The page the painter records on, when it is one: its texts are laid out once, when
    // measured, and recorded from that layout.
    PageRecorder *recorder = nullptr;
    quint64 fontId = 0;
    // The pen's colour; an invalid colour for no pen; nothing while unknown.
    std::optional<QColor> pen;
    std::optional<QColor> brush;

    void painterReset()
    {
        fontId = 0;
        pen.reset();
        brush.reset();
    }
};

// What an element prints as far as its row holds it: a long text read only as its start is
// that start (`whole` false) until the start turns out not to reach the paper's edge.
struct PrintedText {
    QString text;
    bool whole = true;
};

// The band prints at one row, so elements showing the same field show the same text: the text
// the last element that read a field read, kept for the next that shows the same field. An
// element that finds the start not reaching the paper's edge replaces it by the whole text.
struct FieldText {
    const TDataSet *dataSet = nullptr;
    QString field;
    PrintedText printed;
    bool known = false;
};

// One printing of a band, as its elements see it: the painter works in paper units from the
// sheet's corner; `corner` is the band's top-left corner and `width` its width, both in tenths
// of a millimetre. Lives while the band prints; everything in it is borrowed.
struct BandPrint {
    QPainter &painter;
    QPointF corner;
    double width;
    DrawContext &draw;
    FieldText fieldText;
};

QRectF toPaperUnits(const QRectF &tenths);

// The chosen lines of `frame` around `rect` (paper units); its width is in pixels at
// `pixelsPerInch`, at least one.
void drawFrame(QPainter &painter, const TQRFrame &frame, const QRectF &rect, double pixelsPerInch);

} // namespace reporting
