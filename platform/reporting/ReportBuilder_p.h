#pragma once

// Internal to the report engine, not for programs: how the builder draws a band and its
// elements.

#include "TextMeasureCache_p.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;
class TQRBand;
class TQRDBText;

namespace reporting {

// What drawing keeps from one element to the next while one painter records: the texts
// measured so far, and the font and pen the painter holds, so each is set (and recorded) only
// when it changes. Start a new one, or call painterReset(), whenever the painter begins again.
struct DrawContext {
    TextMeasureCache measures;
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

// Draws a band and its elements with the band's top-left corner at `corner` (tenths of a
// millimetre from the sheet's corner) onto a painter working in paper units.
void drawBand(QPainter &painter, const TQRBand &band, const QPointF &corner, double bandWidth, DrawContext &context);

// Draws one element of a band whose corner is at `corner` (tenths).
void drawElement(QPainter &painter, const TQRDBText &element, const QPointF &corner, double bandWidth,
                 DrawContext &context);
// What an element prints as far as its row holds it: a long text read only as its start is
// that start (`whole` false) until the start turns out not to reach the paper's edge.
struct PrintedText {
    QString text;
    bool whole = true;
};

// The same with the text it prints already read; a start that does not reach the paper's edge
// is replaced by the whole text, for the band's next element printing the same field.
void drawElement(QPainter &painter, const TQRDBText &element, PrintedText &printed, const QPointF &corner,
                 double bandWidth, DrawContext &context);

} // namespace reporting
