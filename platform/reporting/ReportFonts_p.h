#pragma once

// Internal to the report engine, not for programs.

#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRawFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Fonts and colours as the report puts them on paper. Qt Gui only.
namespace reporting {

// Families tried after a font's own, in order: a metric twin of the usual Latin face, then the
// languages' faces (i18n::languageFonts()), so Chinese text always finds glyphs instead of
// depending on the system's fallback.
QStringList fallbackFamilies();

// The Qt font that prints `text` in `font` with an em of `pixelSize` units (paper units or
// pixels; whatever the caller draws in). The first family - the font's own, then the
// fallbacks - that has every character of the text is the font's only family; when none has
// them all, the font lists them all, so a renderer still has somewhere to go. Choosing one
// family that covers the whole text also keeps the line's height that of that family at every
// zoom.
QFont fontForText(const TFont &font, const QString &text, double pixelSize);

// fontForText() for many texts in one font and size: each family's font is looked up once, not
// once per text.
class FontChoice {
public:
    FontChoice(const TFont &font, double pixelSize);
    QFont forText(const QString &text) const;

private:
    QList<QFont> m_trials;
    // Made as first needed.
    mutable QList<std::optional<QRawFont>> m_raw;
    QFont m_all;
};

// True when `font`'s first family, as the system resolves it, has a glyph for every character.
bool fontHasGlyphs(const QFont &font, const QString &text);

// Width of the text on one line and the height of a line, in the font's pixel units, measured
// without hinting so they scale linearly with the size.
QSizeF textExtent(const QFont &font, const QString &text);
double lineHeight(const QFont &font);

// The colour a stored colour prints in: the system's text colour prints black and its window
// colour white whatever the screen's theme is.
QColor paperColor(Graphics::TColor color);

} // namespace reporting
