/*
 * Keeps one bit per pixel of an area, set once the pixel is covered, and answers which parts of a
 * rectangle are still open. Rows are stored as whole 64-bit words, so marking and testing work a
 * word at a time, with masks for the partial words at either end. reset() must set the area before
 * anything is covered or asked, and leaves all of it open.
 */
#include "CoverMap_p.h"

#include <algorithm>
#include <bit>

namespace reporting {

namespace {

constexpr quint64 All = ~quint64(0);

// The words a row's columns `from` to `to` (counted from the area's left, `to` not before
// `from`) lie in, and the bits of them in the first and the last.
struct Span {
    // Columns 60 to 70 span words 0 and 1: `head` has bits 60 to 63, `tail` bits 0 to 6. When both
    // ends share a word, as for columns 3 to 5, `head` alone holds the exact bits, so callers use
    // `tail` only if the words differ.
    Span(int from, int to)
        : first(std::size_t(from) >> 6), last(std::size_t(to) >> 6), head(All << (from & 63)),
          tail(All >> (63 - (to & 63)))
    {
        if (first == last) {
            head &= tail;
        }
    }
    std::size_t first;
    std::size_t last;
    quint64 head;
    quint64 tail;
};

// The first column from `x` to `to` whose bit is `set` in `line`, or `to + 1`.
int nextWith(const quint64 *line, int x, int to, bool set)
{
    std::size_t word = std::size_t(x) >> 6;
    // Inverting the word turns a search for a clear bit into one for a set bit; the mask drops the
    // columns before `x`. `x` must not lie past `to`, as this word is read unchecked.
    quint64 bits = (set ? line[word] : ~line[word]) & (All << (x & 63));
    while (bits == 0) {
        ++word;
        // Stops before reading a word that starts past `to`, which may lie beyond the row.
        if (int(word << 6) > to) {
            return to + 1;
        }
        bits = set ? line[word] : ~line[word];
    }
    // The bit found may lie past `to` in the same word, hence the cap.
    return std::min(int(word << 6) + std::countr_zero(bits), to + 1);
}

} // namespace

void CoverMap::reset(const QRect &area)
{
    m_area = area;
    // Rounded up to whole words: a width of 64 takes one word, 65 takes two.
    m_stride = area.isEmpty() ? 0 : (std::size_t(area.width()) + 63) / 64;
    m_bits.assign(m_stride * std::size_t(area.isEmpty() ? 0 : area.height()), 0);
}

void CoverMap::cover(const QRect &pixels)
{
    const QRect inside = pixels.intersected(m_area);
    if (inside.isEmpty()) {
        return;
    }
    const Span span(inside.left() - m_area.left(), inside.right() - m_area.left());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        quint64 *line = row(y);
        line[span.first] |= span.head;
        if (span.last != span.first) {
            for (std::size_t word = span.first + 1; word < span.last; ++word) {
                line[word] = All;
            }
            line[span.last] |= span.tail;
        }
    }
}

bool CoverMap::coveredWhole(const QRect &pixels) const
{
    // Pixels outside the area are left out of the answer, so a rectangle wholly outside counts as
    // covered.
    const QRect inside = pixels.intersected(m_area);
    if (inside.isEmpty()) {
        return true;
    }
    const Span span(inside.left() - m_area.left(), inside.right() - m_area.left());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const quint64 *line = row(y);
        if ((line[span.first] & span.head) != span.head) {
            return false;
        }
        if (span.last != span.first) {
            for (std::size_t word = span.first + 1; word < span.last; ++word) {
                if (line[word] != All) {
                    return false;
                }
            }
            if ((line[span.last] & span.tail) != span.tail) {
                return false;
            }
        }
    }
    return true;
}

// Splits the open pixels into rectangles by finding each row's open runs and stretching the
// previous rectangles down while the runs stay the same. `pixels` must lie inside the area, since
// nothing is clipped here. On false, `parts` holds more than `most` rectangles and covers only the
// rows reached so far.
bool CoverMap::openParts(const QRect &pixels, std::size_t most, std::vector<QRect> &parts)
{
    parts.clear();
    const int from = pixels.left() - m_area.left();
    const int to = pixels.right() - m_area.left();
    // Where the rectangles of the rows last put together start in `parts`.
    std::size_t first = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const quint64 *line = row(y);
        m_runs.clear();
        for (int x = nextWith(line, from, to, false); x <= to;) {
            const int end = nextWith(line, x, to, true);
            m_runs.push_back(QRect(m_area.left() + x, y, end - x, 1));
            // A run that reaches the right edge ends the row; searching on from there would start
            // past `to`.
            x = end > to ? end : nextWith(line, end, to, false);
        }
        // A fully covered row has no runs. It ends the current group, so equal runs below the gap
        // start new rectangles instead of stretching across it.
        bool same = m_runs.size() == parts.size() - first;
        for (std::size_t k = 0; same && k < m_runs.size(); ++k) {
            same = m_runs[k].left() == parts[first + k].left() && m_runs[k].right() == parts[first + k].right();
        }
        if (same) {
            for (std::size_t k = first; k < parts.size(); ++k) {
                parts[k].setBottom(y);
            }
            continue;
        }
        first = parts.size();
        parts.insert(parts.end(), m_runs.cbegin(), m_runs.cend());
        if (parts.size() > most) {
            return false;
        }
    }
    return true;
}

} // namespace reporting
