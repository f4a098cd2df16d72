#include "PagePainter.h"

#include "ReportGeometry.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace reporting {

void paintPage(const Page &page, QPainter &painter, const QRectF &target, const QRectF &exposed)
{
    const QRect paper = page.boundingRect();
    if (paper.isEmpty() || target.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    painter.scale(target.width() / paper.width(), target.height() / paper.height());
    // Playing a page scales it by the device's resolution over the page's; undo that, so a paper
    // unit lands exactly where the scale above puts it on every device.
    const QPaintDevice *device = painter.device();
    painter.scale(double(page.logicalDpiX()) / device->logicalDpiX(), double(page.logicalDpiY()) / device->logicalDpiY());
    QRectF shown;
    if (!exposed.isEmpty()) {
        // In paper units, widened by two of the painter's units for antialiased edges.
        const double perX = paper.width() / target.width();
        const double perY = paper.height() / target.height();
        const QRectF wide = exposed.adjusted(-2, -2, 2, 2);
        shown = QRectF((wide.left() - target.left()) * perX, (wide.top() - target.top()) * perY, wide.width() * perX,
                       wide.height() * perY);
    }
    page.play(painter, shown);
    painter.restore();
}

QImage renderPage(const Page &page, double dotsPerInch)
{
    const QRect paper = page.boundingRect();
    const double scale = dotsPerInch / 25.4 / PaperUnitsPerMm;
    QImage image(qMax(1, int(std::lround(paper.width() * scale))), qMax(1, int(std::lround(paper.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

} // namespace reporting
