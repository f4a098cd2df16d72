#pragma once

#include "Page.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace reporting {

// The one way a page reaches a device: preview, printer, PDF writer and images all draw through
// here and differ only in the device. Fills `target` (in the painter's current coordinates)
// with white paper and draws the page scaled to fill it; nothing is drawn outside `target`, so
// the paper is the only clip. With `exposed` (the painter's coordinates, like `target`), only
// what can reach that area is drawn: the caller's clip must keep the painter inside it. The
// painter's state is left as it was. `buffers` is the room a view that draws its page again and
// again keeps for it (see Page::play()).
void paintPage(const Page &page, QPainter &painter, const QRectF &target, const QRectF &exposed = QRectF(),
               PlayBuffers *buffers = nullptr);

// A page as an image at `dotsPerInch` (the paper's size at that resolution).
QImage renderPage(const Page &page, double dotsPerInch);

} // namespace reporting
