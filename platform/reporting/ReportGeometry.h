#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// Page geometry as plain arithmetic, free of fonts and devices.
//
// Units used throughout the report engine:
//   tenths  - tenths of a millimetre: how pages, bands and elements store their sizes;
//   pixels  - screen pixels at a given pixels per inch: how the design surface places things;
//   paper units - hundredths of a millimetre: the coordinates of the page recordings.
namespace reporting {

inline constexpr double TenthsPerInch = 254.0;
inline constexpr double PaperUnitsPerMm = 100.0;
inline constexpr double PaperUnitsPerTenth = 10.0;
inline constexpr double PointsPerInch = 72.0;

// One pixel is 254 / ppi tenths of a millimetre (0.26458 mm at 96 ppi).
double pixelsToTenths(double pixels, double pixelsPerInch);
double tenthsToPixels(double tenths, double pixelsPerInch);
// Whole pixels as the design surface shows a stored distance: rounded to the nearest.
int tenthsToWholePixels(double tenths, double pixelsPerInch);
// A font's em in paper units for a size in points.
double pointsToPaperUnits(double points);
// Paper units measured by a font back to screen pixels.
double paperUnitsToPixels(double paperUnits, double pixelsPerInch);

// Where a band's corner lies on the paper (tenths): at the left and top margins, moved down by
// the height already used on the page above it.
QPointF bandOrigin(double leftMargin, double topMargin, double usedHeight);

// An element's rectangle on the paper (tenths): the band's corner plus the element's place
// relative to the band. Nothing is cut at the band's edges; only the paper clips.
QRectF elementOnPaper(const QPointF &bandCorner, const QRectF &elementInBand);

// Auto size on the design surface (pixels): as wide as the text, rounded up to whole pixels,
// and at least one line of the font plus one pixel tall (a taller element keeps its height).
QSize autoSizePixels(const QSizeF &textPixels, double lineHeightPixels, int currentHeight);

} // namespace reporting
