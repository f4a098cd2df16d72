/*
 * Picks a font family that can draw a given text, and measures text and maps colours for paper. A
 * FontChoice prepares one trial font per candidate family, then tests each text against them in
 * order until one covers it. Glyph lookups are kept between calls, so later texts reuse them. The
 * one-off function builds a FontChoice for a single text and drops it.
 */
#include "ReportFonts_p.h"

#include "Languages.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QStringView>

namespace reporting {

QStringList fallbackFamilies()
{
    return QStringList{QStringLiteral("Liberation Sans")} + i18n::languageFonts()
           + QStringList{QStringLiteral("DejaVu Sans")};
}

namespace {

bool rawFontHasGlyphs(const QRawFont &raw, const QString &text)
{
    if (!raw.isValid()) {
        return false;
    }
    // Going through UCS-4 joins surrogate pairs, so a character outside the basic plane is tested
    // whole. Empty text passes with any valid font.
    for (const char32_t character : QStringView(text).toUcs4()) {
        // Spaces and line breaks draw nothing, so any font serves them.
        if (QChar::isSpace(character)) {
            continue;
        }
        if (!raw.supportsCharacter(character)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool fontHasGlyphs(const QFont &font, const QString &text)
{
    return rawFontHasGlyphs(QRawFont::fromFont(font), text);
}

FontChoice::FontChoice(const TFont &font, double pixelSize)
{
    QFont base = font.toQFont();
    // Qt takes whole pixel sizes above zero, so 423.33 becomes 423 and 0.3 becomes 1.
    base.setPixelSize(qMax(1, qRound(pixelSize)));
    base.setHintingPreference(QFont::PreferNoHinting);
    base.setKerning(true);

    QStringList candidates{font.name()};
    for (const QString &family : fallbackFamilies()) {
        // A font already named like a fallback, in whatever case, is tried once, in its own first
        // place.
        if (!candidates.contains(family, Qt::CaseInsensitive)) {
            candidates.append(family);
        }
    }
    for (const QString &family : std::as_const(candidates)) {
        QFont trial(base);
        trial.setFamilies({family});
        m_trials.append(trial);
    }
    m_raw.resize(m_trials.size());
    base.setFamilies(candidates);
    m_all = base;
}

QFont FontChoice::forText(const QString &text) const
{
    // Both lists share the index, and an empty m_raw slot means that family has not been looked up
    // yet.
    for (qsizetype i = 0; i < m_trials.size(); ++i) {
        if (!m_raw[i]) {
            m_raw[i] = QRawFont::fromFont(m_trials[i]);
        }
        if (rawFontHasGlyphs(*m_raw[i], text)) {
            // That family alone: every page recording stores the font with each text it draws.
            return m_trials[i];
        }
    }
    return m_all;
}

QFont fontForText(const TFont &font, const QString &text, double pixelSize)
{
    return FontChoice(font, pixelSize).forText(text);
}

QSizeF textExtent(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

QColor paperColor(Graphics::TColor color)
{
    switch (color) {
    case Graphics::clWindowText:
        return Qt::black;
    case Graphics::clWindow:
        return Qt::white;
    default:
        return Graphics::toQColor(color);
    }
}

} // namespace reporting
