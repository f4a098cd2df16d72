#pragma once

// Internal to the report engine, not for programs: reports share one through
// TQuickRep::textMeasures().

#include "Graphics.h"
#include "Page.h"
#include "ReportFonts_p.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>

namespace reporting {

// How a text prints in a font: the Qt font fontForText() chooses for it, its extent on one
// line (width of the text, height of a line) and the line's ascent, all in the font's pixel
// units (whatever the caller measures in: paper units or pixels).
struct MeasuredText {
    QFont font;
    QSizeF extent;
    double ascent = 0;
    // Equal for equal (font, size) choices of one cache, so a painter can skip setting a font
    // it already has; never reused by another choice while the cache lives.
    quint64 fontId = 0;
    // The text laid out on one line as the page it is measured for records it; made only when
    // measured for a page (TextMeasureCache::measure() given its recorder).
    PageLine line;
    bool lineKnown = false;
};

// Remembers what measuring a text took, per (font, text, size). A report repeats the same
// few texts in the same font, and choosing a font (a glyph check per family) and shaping the
// text cost far more than looking them up. Holds at most Capacity entries: past that it
// starts again, so a page of many different texts cannot grow it without end. Not shared
// between threads.
class TextMeasureCache {
public:
    static constexpr qsizetype Capacity = 4096;

    // Valid until the next call. With `page`, the text is laid out once as `page` records it
    // (MeasuredText::line), and its width is the one that layout gives.
    const MeasuredText &measure(const TFont &font, const QString &text, double pixelSize,
                                const PageRecorder *page = nullptr);
    void clear();

private:
    struct Key {
        QString family;
        int height = 0;
        int style = 0;
        int pixelSize = 0;
        QString text;
        bool operator==(const Key &other) const = default;
    };
    const MeasuredText &remember(Key key, const MeasuredText &measured);

    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.family, key.height, key.style, key.pixelSize, key.text);
    }

    // The font and size of a key, without its text.
    struct FontKey {
        QString family;
        int height = 0;
        int style = 0;
        int pixelSize = 0;
        bool operator==(const FontKey &other) const = default;
    };
    friend size_t qHash(const FontKey &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.family, key.height, key.style, key.pixelSize);
    }

    QHash<Key, MeasuredText> m_entries;
    // The families tried for the texts of each font and size: texts that differ in every row
    // still share them.
    QHash<FontKey, FontChoice> m_choices;
    // The last answer: elements in a row mostly ask for the same text in the same font, and
    // comparing is cheaper than hashing the text again.
    Key m_lastKey;
    MeasuredText m_last;
    bool m_hasLast = false;
    // The font chosen per (font, size, family that won), so equal choices share one id.
    QHash<QString, quint64> m_fontIds;
    quint64 m_nextFontId = 1;
};

} // namespace reporting
