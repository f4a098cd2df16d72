#include "TextMeasureCache.h"

#include "ReportFonts.h"

#include <QFontMetricsF>

#include <cmath>

namespace reporting {

const MeasuredText &TextMeasureCache::measure(const TFont &font, const QString &text, double pixelSize)
{
    Key key{font.name(), font.height(), int(font.style()), int(std::lround(pixelSize)), text};
    const auto found = m_entries.constFind(key);
    if (found != m_entries.constEnd()) {
        return *found;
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
    return *m_entries.insert(std::move(key), std::move(measured));
}

void TextMeasureCache::clear()
{
    // Font ids stay: a painter may still hold a font chosen before.
    m_entries.clear();
}

} // namespace reporting
