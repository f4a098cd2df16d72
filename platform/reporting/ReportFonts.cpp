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

bool fontHasGlyphs(const QFont &font, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) {
        return false;
    }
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

QFont fontForText(const TFont &font, const QString &text, double pixelSize)
{
    QFont base = font.toQFont();
    base.setPixelSize(qMax(1, qRound(pixelSize)));
    base.setHintingPreference(QFont::PreferNoHinting);
    base.setKerning(true);

    QStringList candidates{font.name()};
    for (const QString &family : fallbackFamilies()) {
        if (!candidates.contains(family, Qt::CaseInsensitive)) {
            candidates.append(family);
        }
    }
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        QFont trial(base);
        trial.setFamilies({candidates[i]});
        if (fontHasGlyphs(trial, text)) {
            // That family alone: every page recording stores the font with each text it draws.
            return trial;
        }
    }
    base.setFamilies(candidates);
    return base;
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
