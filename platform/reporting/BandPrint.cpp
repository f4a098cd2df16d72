/*
 * Holds the drawing shared by a band's elements: conversion from tenths of a millimetre to paper
 * units, and the frame lines around a rectangle.
 */
#include "BandPrint_p.h"

#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TQRFrame.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace reporting {

QRectF toPaperUnits(const QRectF &tenths)
{
    return {tenths.x() * PaperUnitsPerTenth, tenths.y() * PaperUnitsPerTenth, tenths.width() * PaperUnitsPerTenth,
            tenths.height() * PaperUnitsPerTenth};
}

void drawFrame(QPainter &painter, const TQRFrame &frame, const QRectF &rect, double pixelsPerInch)
{
    if (!frame.anyLine()) {
        return;
    }
    QPen pen(paperColor(frame.color()));
    // The minimum of one pixel matters because Qt draws a zero-width pen as a hairline whatever
    // the scale.
    pen.setWidthF(pixelsToTenths(std::max(frame.width(), 1), pixelsPerInch) * PaperUnitsPerTenth);
    // Square caps run half the pen's width past each end, which fills the corners where two lines
    // meet.
    pen.setCapStyle(Qt::SquareCap);
    // Restoring afterwards gives the painter back its former pen, so a pen colour remembered in a
    // DrawContext still holds.
    painter.save();
    painter.setPen(pen);
    if (frame.drawTop()) {
        painter.drawLine(rect.topLeft(), rect.topRight());
    }
    if (frame.drawBottom()) {
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    if (frame.drawLeft()) {
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    if (frame.drawRight()) {
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    painter.restore();
}

} // namespace reporting
