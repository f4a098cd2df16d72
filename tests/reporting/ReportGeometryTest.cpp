#include "ReportGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace reporting;

struct PixelCase {
    std::string why;
    double pixels;
    double ppi;
    double tenths;
};

class PixelsToPaper : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelsToPaper, ConvertsBothWays)
{
    const PixelCase &c = GetParam();
    EXPECT_NEAR(pixelsToTenths(c.pixels, c.ppi), c.tenths, 1e-3);
    EXPECT_NEAR(tenthsToPixels(c.tenths, c.ppi), c.pixels, 1e-3);
    EXPECT_EQ(tenthsToWholePixels(c.tenths, c.ppi), int(std::lround(c.pixels)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelsToPaper,
    ::testing::Values(
        // 96 pixels are an inch, 25.4 mm.
        PixelCase{"OneInchAt96", 96, 96, 254},
        // One pixel at 96 ppi is 0.26458 mm, so 100 pixels are 26.458 mm.
        PixelCase{"HundredPixelsAt96", 100, 96, 264.583},
        // The stored element of the report window: Left 40 is Size.Left 105.83.
        PixelCase{"DesignLeft40", 40, 96, 105.833},
        // A 120 ppi screen shows the same distance with more pixels: 120 px is still an inch.
        PixelCase{"OneInchAt120", 120, 120, 254},
        PixelCase{"HundredPixelsAt120", 100, 120, 211.667},
        PixelCase{"Zero", 0, 96, 0}),
    [](const ::testing::TestParamInfo<PixelCase> &info) { return info.param.why; });

struct PlaceCase {
    std::string why;
    double leftMargin;
    double topMargin;
    double usedHeight;
    QRectF inBand;
    QRectF onPaper;
};

class ElementPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ElementPlace, IsMarginsPlusBandPlusOffset)
{
    const PlaceCase &c = GetParam();
    const QRectF placed = elementOnPaper(bandOrigin(c.leftMargin, c.topMargin, c.usedHeight), c.inBand);
    EXPECT_NEAR(placed.x(), c.onPaper.x(), 1e-9);
    EXPECT_NEAR(placed.y(), c.onPaper.y(), 1e-9);
    EXPECT_NEAR(placed.width(), c.onPaper.width(), 1e-9);
    EXPECT_NEAR(placed.height(), c.onPaper.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementPlace,
    ::testing::Values(
        // The title band starts at the margins' corner; its element at the band's corner too.
        PlaceCase{"CornerOfFirstBand", 100, 100, 0, {0, 0, 50, 20}, {100, 100, 50, 20}},
        // Left = Top = 100 px at 96 ppi is 264.583 tenths right of and below the band's corner.
        PlaceCase{"HundredPixelsIn", 100, 100, 0, {264.583, 264.583, 50, 20}, {364.583, 364.583, 50, 20}},
        // A band under a 791-tenth band starts that much lower; left is unchanged.
        PlaceCase{"SecondBand", 100, 100, 791.1, {10, 10, 50, 20}, {110, 901.1, 50, 20}},
        // Elements keep places outside their band: a negative offset goes above the band.
        PlaceCase{"AboveTheBand", 100, 100, 0, {-30, -40, 50, 20}, {70, 60, 50, 20}},
        // Other margins move everything with them.
        PlaceCase{"WideMargins", 250, 180, 0, {5, 5, 1, 1}, {255, 185, 1, 1}}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return info.param.why; });

struct AutoSizeCase {
    std::string why;
    QSizeF text;
    double line;
    int currentHeight;
    QSize expected;
};

class AutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(AutoSize, FitsTheTextAndAtLeastOneLine)
{
    const AutoSizeCase &c = GetParam();
    EXPECT_EQ(autoSizePixels(c.text, c.line, c.currentHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSize,
    ::testing::Values(
        // Width rounds up, so the last glyph is never cut; height is one line plus a pixel.
        AutoSizeCase{"FractionRoundsUp", {26.2, 15.3}, 15.3, 10, {27, 17}},
        // Whole widths stay, and measuring noise below a millionth of a pixel costs nothing.
        AutoSizeCase{"WholeWidthStays", {26.0000001, 15}, 15, 10, {26, 16}},
        // A taller element keeps its height: auto size only ensures one line fits.
        AutoSizeCase{"TallerElementKeepsHeight", {40, 15}, 15, 30, {40, 30}},
        // An element shorter than a line grows to it.
        AutoSizeCase{"ShortElementGrows", {12.5, 18.6}, 18.6, 5, {13, 20}}),
    [](const ::testing::TestParamInfo<AutoSizeCase> &info) { return info.param.why; });

} // namespace
