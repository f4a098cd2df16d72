#include "PreviewCanvas.h"

#include "PagePainter.h"

#include <QPainter>
#include <QWheelEvent>

#include <cmath>

PreviewCanvas::PreviewCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewCanvas::setPage(const QPicture &page, const QSizeF &paperMm)
{
    m_page = page;
    m_paperMm = paperMm;
    resize(sizeHint());
    update();
}

void PreviewCanvas::setPixelsPerMm(double pixelsPerMm)
{
    m_pixelsPerMm = pixelsPerMm;
    resize(sizeHint());
    update();
}

QSize PreviewCanvas::sizeHint() const
{
    return {int(std::ceil(m_paperMm.width() * m_pixelsPerMm)) + 2 * Margin,
            int(std::ceil(m_paperMm.height() * m_pixelsPerMm)) + 2 * Margin};
}

QRectF PreviewCanvas::pageRect() const
{
    const QSizeF paper = m_paperMm * m_pixelsPerMm;
    const double left = std::max(double(Margin), (width() - paper.width()) / 2.0);
    const double top = std::max(double(Margin), (height() - paper.height()) / 2.0);
    return {QPointF(std::round(left), std::round(top)), paper};
}

void PreviewCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DeskColor);
    const QRectF page = pageRect();
    painter.fillRect(page.translated(5, 5), QColor(0x40, 0x40, 0x40));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    reporting::paintPage(m_page, painter, page);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void PreviewCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const int delta = event->angleDelta().y();
        if (delta != 0) {
            emit zoomStep(delta > 0 ? 1 : -1);
        }
        event->accept();
        return;
    }
    event->ignore();
}
