#include "CoverMap_p.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The plain way: a byte per pixel, filled and read pixel by pixel.
class PixelBytes {
public:
    explicit PixelBytes(const QRect &area) : m_area(area), m_bytes(std::size_t(area.width()) * area.height(), 0) {}

    void cover(const QRect &pixels)
    {
        const QRect inside = pixels.intersected(m_area);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                at(x, y) = 1;
            }
        }
    }
    bool coveredWhole(const QRect &pixels) const
    {
        const QRect inside = pixels.intersected(m_area);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (at(x, y) == 0) {
                    return false;
                }
            }
        }
        return true;
    }
    // Each row's open runs, a row's rectangles grown down while the next row has the same runs.
    bool openParts(const QRect &pixels, std::size_t most, std::vector<QRect> &parts) const
    {
        parts.clear();
        std::size_t first = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            std::vector<QRect> runs;
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                if (at(x, y) != 0) {
                    continue;
                }
                if (!runs.empty() && runs.back().right() == x - 1) {
                    runs.back().setRight(x);
                } else {
                    runs.push_back(QRect(x, y, 1, 1));
                }
            }
            bool same = runs.size() == parts.size() - first;
            for (std::size_t k = 0; same && k < runs.size(); ++k) {
                same = runs[k].left() == parts[first + k].left() && runs[k].right() == parts[first + k].right();
            }
            if (same) {
                for (std::size_t k = first; k < parts.size(); ++k) {
                    parts[k].setBottom(y);
                }
                continue;
            }
            first = parts.size();
            parts.insert(parts.end(), runs.cbegin(), runs.cend());
            if (parts.size() > most) {
                return false;
            }
        }
        return true;
    }

private:
    quint8 &at(int x, int y) { return m_bytes[std::size_t(y - m_area.top()) * m_area.width() + (x - m_area.left())]; }
    quint8 at(int x, int y) const
    {
        return m_bytes[std::size_t(y - m_area.top()) * m_area.width() + (x - m_area.left())];
    }

    QRect m_area;
    std::vector<quint8> m_bytes;
};

// Boxes and questions at random places, many starting or ending on either side of a word's
// edge, over areas whose left is not a multiple of 64 and whose width is one, a word, a word and
// one, and several words and some: every answer is the plain way's.
TEST(CoverMap, AnswersAsAPixelByPixelMap)
{
    const QRect areas[] = {QRect(0, 0, 1, 1), QRect(-37, 5, 64, 9), QRect(3, -2, 65, 12), QRect(-130, 40, 200, 23),
                           QRect(1000, 1000, 331, 17)};
    QRandomGenerator random(24);
    reporting::CoverMap map;
    for (const QRect &area : areas) {
        map.reset(area);
        PixelBytes plain(area);
        // Near a word's edge as often as not, and past the area's sides.
        const auto column = [&] {
            const int edge = area.left() + 64 * int(random.bounded(area.width() / 64 + 2));
            return random.bounded(2) == 0 ? edge + int(random.bounded(5)) - 2
                                          : area.left() - 3 + int(random.bounded(area.width() + 6));
        };
        const auto rect = [&](int widest, int tallest) {
            const int left = column();
            const int right = left + int(random.bounded(widest));
            const int top = area.top() - 1 + int(random.bounded(area.height() + 1));
            return QRect(QPoint(left, top), QPoint(right, top + int(random.bounded(tallest))));
        };
        for (int step = 0; step < 150; ++step) {
            const QRect asked = rect(area.width() + 6, area.height() / 2 + 1);
            ASSERT_EQ(map.coveredWhole(asked), plain.coveredWhole(asked)) << "covered whole " << step;
            const QRect inside = asked.intersected(area);
            if (!inside.isEmpty()) {
                for (const std::size_t most : {std::size_t(1), std::size_t(4), std::size_t(1000)}) {
                    std::vector<QRect> parts;
                    std::vector<QRect> expected;
                    const bool found = map.openParts(inside, most, parts);
                    ASSERT_EQ(found, plain.openParts(inside, most, expected)) << "open parts " << step;
                    if (found) {
                        ASSERT_EQ(parts, expected) << "open parts " << step;
                    }
                }
            }
            // Narrow boxes, so that slivers stay open between them for a while.
            const QRect box = rect(40, 2);
            map.cover(box);
            plain.cover(box);
        }
        EXPECT_TRUE(map.coveredWhole(QRect(area.bottomRight() + QPoint(1, 1), QSize(5, 5))))
            << "a rectangle outside the area counts as covered";
    }
}

// Started over, nothing is covered, whatever the last use left.
TEST(CoverMap, ResetUncoversEverything)
{
    reporting::CoverMap map;
    map.reset(QRect(0, 0, 100, 10));
    map.cover(QRect(0, 0, 100, 10));
    ASSERT_TRUE(map.coveredWhole(QRect(0, 0, 100, 10)));
    map.reset(QRect(5, 5, 70, 4));
    EXPECT_FALSE(map.coveredWhole(QRect(74, 8, 1, 1)));
    std::vector<QRect> parts;
    ASSERT_TRUE(map.openParts(QRect(5, 5, 70, 4), 4, parts));
    EXPECT_EQ(parts, std::vector<QRect>{QRect(5, 5, 70, 4)});
}

} // namespace
