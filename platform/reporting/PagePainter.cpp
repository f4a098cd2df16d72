#include "PagePainter.h"

#include "ReportGeometry.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace reporting {

namespace {

// The raster's antialiased fill of a rectangle that a clip cuts can leave the clip's last
// column a shade short of opaque (254 of 255), so a page drawn in tiles showed a faint grid
// the page drawn whole has not. The whole device pixels the paper covers are filled without
// antialiasing, which covers them fully whatever the clip; only a fractional rim, where the
// paper's edge truly shares a pixel with what lies outside, is blended. Other devices (a PDF,
// a printer) keep the one rectangle they always had.
void fillPaper(QPainter &painter, const QRectF &target)
{
    const QTransform &transform = painter.transform();
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    if (!raster || transform.type() > QTransform::TxScale || painter.viewTransformEnabled()) {
        painter.fillRect(target, Qt::white);
        return;
    }
    const QRectF device = transform.mapRect(target);
    const QRect inner(QPoint(int(std::ceil(device.left())), int(std::ceil(device.top()))),
                      QPoint(int(std::floor(device.right())) - 1, int(std::floor(device.bottom())) - 1));
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.resetTransform();
    if (!inner.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(inner, Qt::white);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    // The rim: the strips of the paper outside the whole pixels, each drawn once.
    const QRectF whole = inner.isEmpty() ? QRectF() : QRectF(inner);
    if (whole.isEmpty()) {
        painter.fillRect(device, Qt::white);
    } else {
        const QRectF strips[4] = {
            QRectF(QPointF(device.left(), device.top()), QPointF(device.right(), whole.top())),
            QRectF(QPointF(device.left(), whole.bottom()), QPointF(device.right(), device.bottom())),
            QRectF(QPointF(device.left(), whole.top()), QPointF(whole.left(), whole.bottom())),
            QRectF(QPointF(whole.right(), whole.top()), QPointF(device.right(), whole.bottom())),
        };
        for (const QRectF &strip : strips) {
            if (strip.width() > 0 && strip.height() > 0) {
                painter.fillRect(strip, Qt::white);
            }
        }
    }
    painter.restore();
}

} // namespace

void paintPage(const Page &page, QPainter &painter, const QRectF &target, const QRectF &exposed, PlayBuffers *buffers)
{
    const QRect paper = page.boundingRect();
    if (paper.isEmpty() || target.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    fillPaper(painter, target);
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
    page.play(painter, shown, buffers);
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
