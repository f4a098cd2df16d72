#pragma once

// Internal to the report engine, not for programs: how the builder draws a band and its
// elements.

#include "BandPrint_p.h"
#include "ReportDocument.h"

#include <QList>
#include <QPointF>

class QPainter;
class TQRBand;

namespace reporting {

class BuildProgress;

// Counts the elements a build prints for its progress; stops the build (BuildStopped) when the
// progress says so.
struct BuildSteps {
    BuildProgress *progress = nullptr;
    qint64 done = 0;
    qint64 total = 0;

    void element();
};

// Thrown through the builder when its progress says to stop.
struct BuildStopped {};

// Draws a band and its elements with the band's top-left corner at `corner` (tenths of a
// millimetre from the sheet's corner) onto a painter working in paper units, and adds where
// each element printed to `boxes`, naming the band by `bandIndex` (its place in its report's
// list of bands).
void drawBand(QPainter &painter, const TQRBand &band, int bandIndex, const QPointF &corner, double bandWidth,
              DrawContext &context, QList<ElementBox> &boxes, BuildSteps *steps = nullptr);

} // namespace reporting
