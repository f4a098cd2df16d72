#pragma once

#include <QObject>
#include <QRectF>

// The paper size and place of a band or element in tenths of a millimetre. This is what the
// report prints from; the pixel properties of the owner are views of it at the report's pixels
// per inch. A band uses Height and Width; an element all four, relative to its band's corner.
class TQRSize : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Height READ height WRITE setHeight)
    Q_PROPERTY(double Left READ left WRITE setLeft)
    Q_PROPERTY(double Top READ top WRITE setTop)
    Q_PROPERTY(double Width READ width WRITE setWidth)

public:
    Q_INVOKABLE explicit TQRSize(QObject *owner = nullptr);

    double height() const { return m_height; }
    void setHeight(double tenths) { m_height = tenths; }
    double left() const { return m_left; }
    void setLeft(double tenths) { m_left = tenths; }
    double top() const { return m_top; }
    void setTop(double tenths) { m_top = tenths; }
    double width() const { return m_width; }
    void setWidth(double tenths) { m_width = tenths; }
    QRectF rect() const { return {m_left, m_top, m_width, m_height}; }

private:
    double m_height = 0;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
};
