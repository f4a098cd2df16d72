/*
 * Plays a page into a recording device and keeps the texts, rectangles and lines it recorded,
 * merging text pieces that continue one another.
 */
#include "PageInspector.h"

#include "PageListener.h"
#include "ReportGeometry.h"

#include <QPainter>

#include <cmath>

namespace reporting {

PageInspector::PageInspector(const Page &page)
{
    PageListener device(page);
    {
        // The block ends the painter, and with it the painting, before the device's records are
        // read.
        QPainter painter(&device);
        page.play(painter);
    }
    for (const RecordedText &item : device.texts()) {
        if (!m_texts.isEmpty()) {
            RecordedText &last = m_texts.last();
            // Scaling to paper units makes the tolerance below half a unit. A piece at 10 mm, 5 mm
            // wide, is joined by one on the same baseline at 15 mm; the width then grows, so a
            // third piece is measured from the new end.
            const double lastEnd = (last.baseline.x() + last.width) * PaperUnitsPerMm;
            // Qt hands a line over in pieces, one per script; join the pieces that follow on.
            if (std::abs((last.baseline.y() - item.baseline.y()) * PaperUnitsPerMm) < 0.5
                && std::abs(lastEnd - item.baseline.x() * PaperUnitsPerMm) < 0.5 && last.font == item.font) {
                last.text += item.text;
                last.width += item.width;
                continue;
            }
        }
        m_texts.append(item);
    }
    m_rects = device.rects();
    m_lines = device.lines();
}

QStringList PageInspector::strings() const
{
    QStringList result;
    for (const RecordedText &text : m_texts) {
        result.append(text.text);
    }
    return result;
}

QList<RecordedText> recordedTexts(const Page &page)
{
    return PageInspector(page).texts();
}

} // namespace reporting
