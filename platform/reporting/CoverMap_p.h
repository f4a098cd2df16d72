#pragma once

// Internal to the report engine, not for programs: the drawing of a part of a page keeps one to
// find what later boxes hide.

#include <QRect>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace reporting {

// Which device pixels of an area later opaque boxes fill whole, one bit per pixel, each row a
// whole number of 64-bit words: filling a box's rows and asking whether a rectangle is covered
// take a few word operations per row, where a byte per pixel took one per pixel (tens of
// millions of box pixels at fit page). Rectangles are in device pixels; parts of them outside
// the area are ignored. Keeps its room from one use to the next.
class CoverMap {
public:
    // Starts over with no pixel of `area` covered.
    void reset(const QRect &area);
    const QRect &area() const { return m_area; }

    // Marks every pixel of `pixels` covered.
    void cover(const QRect &pixels);
    // True when every pixel of `pixels` is covered, also when none of them is in the area.
    bool coveredWhole(const QRect &pixels) const;
    // The pixels of `pixels` (which lies in the area) that are not covered, into `parts` as a
    // few rectangles: each row's runs of open pixels, those of consecutive rows with the same
    // runs put together as one rectangle per run. False, with `parts` unfinished, once they take
    // more than `most` rectangles.
    bool openParts(const QRect &pixels, std::size_t most, std::vector<QRect> &parts);

private:
    const quint64 *row(int y) const { return m_bits.data() + std::size_t(y - m_area.top()) * m_stride; }
    quint64 *row(int y) { return m_bits.data() + std::size_t(y - m_area.top()) * m_stride; }

    QRect m_area;
    // Words per row.
    std::size_t m_stride = 0;
    std::vector<quint64> m_bits;
    // One row's open runs while openParts() looks at it.
    std::vector<QRect> m_runs;
};

} // namespace reporting
