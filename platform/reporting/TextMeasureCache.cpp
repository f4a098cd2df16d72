#include "TextMeasureCache_p.h"

#include "ReportFonts_p.h"

#include <QFontMetricsF>

#include <cmath>

namespace reporting {

const MeasuredText &TextMeasureCache::measure(const TFont &font, const QString &text, double pixelSize)
{
    Key key{font.name(), font.height(), int(font.style()), int(std::lround(pixelSize)), text};
    if (m_hasLast && key == m_lastKey) {
        return m_last;
    }
    const auto found = m_entries.constFind(key);
    if (found != m_entries.constEnd()) {
        return remember(std::move(key), *found);
    }
    if (m_entries.size() >= Capacity) {
        clear();
    }
    MeasuredText measured;
    measured.font = fontForText(font, text, pixelSize);
    const QFontMetricsF metrics(measured.font);
    measured.extent = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    measured.ascent = metrics.ascent();
    const QString fontKey = measured.font.key();
    auto id = m_fontIds.constFind(fontKey);
    if (id == m_fontIds.constEnd()) {
        id = m_fontIds.insert(fontKey, m_nextFontId++);
    }
    measured.fontId = *id;
    m_entries.insert(key, measured);
    return remember(std::move(key), measured);
}

const MeasuredText &TextMeasureCache::remember(Key key, const MeasuredText &measured)
{
    m_lastKey = std::move(key);
    m_last = measured;
    m_hasLast = true;
    return m_last;
}

void TextMeasureCache::clear()
{
    // Font ids stay: a painter may still hold a font chosen before.
    m_entries.clear();
    m_hasLast = false;
}

} // namespace reporting
