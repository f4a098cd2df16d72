#include "Graphics.h"

#include "Languages.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace Graphics {

QColor toQColor(TColor color)
{
    switch (color) {
    case clBlack:
        return Qt::black;
    case clWhite:
        return Qt::white;
    case clBtnFace:
        return QGuiApplication::palette().color(QPalette::Button);
    case clWindowText:
        return QGuiApplication::palette().color(QPalette::WindowText);
    case clWindow:
        return QGuiApplication::palette().color(QPalette::Base);
    case clNone:
        return Qt::transparent;
    }
    return Qt::black;
}

QStringList fontFamilies(const QString &name)
{
    // fontconfig's own aliases for these, written out because a family list skips them.
    static const QList<QPair<QStringList, QString>> standIns{
        {{QStringLiteral("Arial"), QStringLiteral("Helvetica")}, QStringLiteral("Liberation Sans")},
        {{QStringLiteral("Times New Roman"), QStringLiteral("Times")}, QStringLiteral("Liberation Serif")},
        {{QStringLiteral("Courier New"), QStringLiteral("Courier")}, QStringLiteral("Liberation Mono")},
    };
    QStringList families{name};
    for (const auto &[names, standIn] : standIns) {
        if (names.contains(name, Qt::CaseInsensitive)) {
            families.append(standIn);
        }
    }
    // What fontconfig picks for a missing face under the C locale, so that English windows keep
    // their look; then the faces of the languages' scripts (the program's names are Chinese).
    for (const QString &fallback : QStringList{QStringLiteral("DejaVu Sans")} + i18n::languageFonts()) {
        if (!families.contains(fallback, Qt::CaseInsensitive)) {
            families.append(fallback);
        }
    }
    return families;
}

QFont withFixedFallbacks(QFont font)
{
    font.setFamilies(fontFamilies(font.family()));
    return font;
}

} // namespace Graphics

int TFont::size() const
{
    return int(std::lround(pointSizeF()));
}

void TFont::setSize(int points)
{
    m_height = -int(std::lround(points * double(DesignPixelsPerInch) / 72.0));
    emit changed();
}

qreal TFont::pointSizeF() const
{
    return std::abs(m_height) * 72.0 / DesignPixelsPerInch;
}

QFont TFont::toQFont() const
{
    QFont font;
    font.setFamilies(Graphics::fontFamilies(m_name));
    font.setPointSizeF(pointSizeF());
    font.setBold(m_style.testFlag(Graphics::fsBold));
    font.setItalic(m_style.testFlag(Graphics::fsItalic));
    font.setUnderline(m_style.testFlag(Graphics::fsUnderline));
    font.setStrikeOut(m_style.testFlag(Graphics::fsStrikeOut));
    return font;
}

void TFont::assign(const TFont &other)
{
    m_name = other.m_name;
    m_height = other.m_height;
    m_charset = other.m_charset;
    m_color = other.m_color;
    m_style = other.m_style;
    emit changed();
}
