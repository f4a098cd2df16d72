#pragma once

#include "Graphics.h"

#include <QObject>

// The lines drawn around a report, band or element. Width is in screen pixels at the report's
// pixels per inch (the design surface's unit), converted to paper distance when printed.
class TQRFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(Graphics::TColor Color MEMBER m_color)
    Q_PROPERTY(bool DrawTop MEMBER m_drawTop)
    Q_PROPERTY(bool DrawBottom MEMBER m_drawBottom)
    Q_PROPERTY(bool DrawLeft MEMBER m_drawLeft)
    Q_PROPERTY(bool DrawRight MEMBER m_drawRight)
    Q_PROPERTY(int Width MEMBER m_width)

public:
    Q_INVOKABLE explicit TQRFrame(QObject *owner = nullptr);

    Graphics::TColor color() const { return m_color; }
    void setColor(Graphics::TColor color) { m_color = color; }
    bool drawTop() const { return m_drawTop; }
    bool drawBottom() const { return m_drawBottom; }
    bool drawLeft() const { return m_drawLeft; }
    bool drawRight() const { return m_drawRight; }
    void setLines(bool top, bool bottom, bool left, bool right);
    int width() const { return m_width; }
    void setWidth(int pixels) { m_width = pixels; }
    bool anyLine() const { return m_drawTop || m_drawBottom || m_drawLeft || m_drawRight; }

private:
    Graphics::TColor m_color = Graphics::clBlack;
    bool m_drawTop = false;
    bool m_drawBottom = false;
    bool m_drawLeft = false;
    bool m_drawRight = false;
    int m_width = 1;
};
