#pragma once

#include <QImage>
#include <QPicture>
#include <QRectF>

class QPainter;

namespace reporting {

// The one way a page reaches a device: preview, printer, PDF writer and images all draw through
// here and differ only in the device. Fills `target` (in the painter's current coordinates)
// with white paper and plays the page's recording scaled to fill it; nothing is drawn outside
// `target`, so the paper is the only clip. The painter's state is left as it was.
void paintPage(const QPicture &page, QPainter &painter, const QRectF &target);

// A page as an image at `dotsPerInch` (the paper's size at that resolution).
QImage renderPage(const QPicture &page, double dotsPerInch);

} // namespace reporting
