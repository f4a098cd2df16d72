#include "TextMeasureCache_p.h"

#include "ReportFonts_p.h"

#include <QFontMetricsF>

#include <cmath>

namespace reporting {

const MeasuredText &TextMeasureCache::measure(const TFont &font, const QString &text, double pixelSize,
                                              const PageRecorder *page)
{
    Key key{font.name(), font.height(), int(font.style()), int(std::lround(pixelSize)), text};
    if (m_hasLast && key == m_lastKey && (m_last.lineKnown || !page)) {
        return m_last;
    }
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        if (page && !found->lineKnown) {
            found->line = page->layOutLine(found->font, text);
            found->lineKnown = true;
        }
        return remember(std::move(key), *found);
    }
    if (m_entries.size() >= Capacity) {
        clear();
    }
    MeasuredText measured;
    auto choice = m_choices.find(FontKey{key.family, key.height, key.style, key.pixelSize});
    if (choice == m_choices.end()) {
        choice = m_choices.insert(FontKey{key.family, key.height, key.style, key.pixelSize}, FontChoice(font, pixelSize));
    }
    measured.font = choice->forText(text);
    const QFontMetricsF metrics(measured.font);
    if (page) {
        // Laid out once for the page: drawing it there takes these items, and their advance is
        // the line's width, so the text is not laid out a second time to measure it.
        measured.line = page->layOutLine(measured.font, text);
        measured.lineKnown = true;
    }
    const double width = measured.line.isReplayable() ? measured.line.advance() : metrics.horizontalAdvance(text);
    measured.extent = QSizeF(width, metrics.height());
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
