/*
 * Converts lengths between the engine's units and places rectangles, using functions that keep no
 * state. Tenths are the middle step from paper units to pixels. Pixels per inch must not be zero
 * where it divides.
 */
#include "ReportGeometry.h"

#include <algorithm>
#include <cmath>

namespace reporting {

double pixelsToTenths(double pixels, double pixelsPerInch)
{
    return pixels * TenthsPerInch / pixelsPerInch;
}

double tenthsToPixels(double tenths, double pixelsPerInch)
{
    return tenths * pixelsPerInch / TenthsPerInch;
}

int tenthsToWholePixels(double tenths, double pixelsPerInch)
{
    // Halves round away from zero; 1900 tenths at 96 ppi are 718.11, so 718 pixels.
    return int(std::lround(tenthsToPixels(tenths, pixelsPerInch)));
}

double pointsToPaperUnits(double points)
{
    return points * TenthsPerInch * PaperUnitsPerTenth / PointsPerInch;
}

double paperUnitsToPixels(double paperUnits, double pixelsPerInch)
{
    return tenthsToPixels(paperUnits / PaperUnitsPerTenth, pixelsPerInch);
}

QPointF bandOrigin(double leftMargin, double topMargin, double usedHeight)
{
    return {leftMargin, topMargin + usedHeight};
}

QRectF elementOnPaper(const QPointF &bandCorner, const QRectF &elementInBand)
{
    return elementInBand.translated(bandCorner);
}

QSize autoSizePixels(const QSizeF &textPixels, double lineHeightPixels, int currentHeight)
{
    // A hair of rounding noise in the measured width must not cost a whole pixel.
    const int width = int(std::ceil(textPixels.width() - 1e-6));
    // A line height of 15.2 gives 16 + 1 = 17, so a current height of 10 grows to 17 while 30
    // stays.
    const int oneLine = int(std::ceil(lineHeightPixels - 1e-6)) + 1;
    return {std::max(width, 0), std::max(currentHeight, oneLine)};
}

} // namespace reporting
