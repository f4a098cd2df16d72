#include "Graphics.h"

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
    QFont font(m_name);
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
