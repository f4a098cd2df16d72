#include "PreviewCanvas.h"

#include "PagePainter.h"
#include "ReportGeometry.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many device pixels the page is not kept as an image (at 800 % an A4 page would
// take over 200 MB) and is drawn at each paint, only where the paint is.
constexpr qint64 MaximumKeptPixels = 4096LL * 4096LL;

// The kept image is drawn in squares of this many device pixels as they come into view.
constexpr int Tile = 256;
// The page's shadow on the desk: its colour and how far down and right it falls, in pixels.
constexpr QColor ShadowColor{0x40, 0x40, 0x40};
constexpr int ShadowOffset = 5;

} // namespace

PreviewCanvas::PreviewCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PreviewCanvas::setPage(const reporting::Page &page, const QSizeF &paperMm)
{
    m_page = page;
    m_paperMm = paperMm;
    m_pageImageValid = false;
    if (page.isNull()) {
        m_playBuffers.release();
    }
    resize(sizeHint());
    update();
}

void PreviewCanvas::setPixelsPerMm(double pixelsPerMm)
{
    m_pixelsPerMm = pixelsPerMm;
    m_pageImageValid = false;
    resize(sizeHint());
    update();
}

void PreviewCanvas::setElements(const QList<reporting::ElementBox> &boxes, double reportPixelsPerInch)
{
    m_boxes = boxes;
    m_reportPixelsPerInch = reportPixelsPerInch > 0 ? reportPixelsPerInch : 96;
    // Only the one or two tags kept are looked for: listing every movable element named each
    // of a page's hundreds of thousands of elements before the page first showed.
    if (!isMovable(m_selected)) {
        m_selected = 0;
    }
    if (!isMovable(m_hovered)) {
        m_hovered = 0;
    }
    update();
}

void PreviewCanvas::setElementsMovable(bool movable)
{
    m_movable = movable;
    setFocusPolicy(movable ? Qt::StrongFocus : Qt::NoFocus);
    if (!movable) {
        m_selected = 0;
        m_hovered = 0;
        m_dragTag = 0;
    }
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

QRectF PreviewCanvas::widgetRect(const QRectF &paperBox) const
{
    const double scale = m_pixelsPerMm / reporting::PaperUnitsPerMm;
    const QPointF corner = pageRect().topLeft();
    return {corner + paperBox.topLeft() * scale, paperBox.size() * scale};
}

double PreviewCanvas::screenPixelsPerReportPixel() const
{
    return 25.4 / m_reportPixelsPerInch * m_pixelsPerMm;
}

int PreviewCanvas::diagonalOffset(const QPointF &from, const QPointF &to) const
{
    // An element at (com, com) moves by d along each axis for a change d of com: the point on
    // the diagonal nearest to the pointer's move lies (dx + dy) / 2 along each axis.
    const QPointF moved = to - from;
    return int(std::lround((moved.x() + moved.y()) / 2.0 / screenPixelsPerReportPixel()));
}

QList<qint64> PreviewCanvas::movableTags() const
{
    QList<qint64> tags;
    if (!m_movable) {
        return tags;
    }
    // A set beside the list: a page of a hundred thousand rows has as many tags, and searching
    // the list for each took seconds.
    QSet<qint64> seen;
    for (const reporting::ElementBox &box : m_boxes) {
        if (box.tag != 0 && !seen.contains(box.tag) && (!m_namer || !m_namer(box.tag).isEmpty())) {
            seen.insert(box.tag);
            tags.append(box.tag);
        }
    }
    return tags;
}

bool PreviewCanvas::isMovable(qint64 tag) const
{
    if (!m_movable || tag == 0) {
        return false;
    }
    const bool onPage = std::any_of(m_boxes.cbegin(), m_boxes.cend(),
                                    [tag](const reporting::ElementBox &box) { return box.tag == tag; });
    return onPage && (!m_namer || !m_namer(tag).isEmpty());
}

qint64 PreviewCanvas::elementAt(const QPointF &point) const
{
    if (!m_movable) {
        return 0;
    }
    // The last drawn is on top. An element printing nothing still has its place: a few pixels
    // around its corner take the pointer.
    for (qsizetype i = m_boxes.size() - 1; i >= 0; --i) {
        const reporting::ElementBox &box = m_boxes[i];
        if (box.tag == 0) {
            continue;
        }
        QRectF area = widgetRect(box.box);
        area = area.united(QRectF(area.topLeft(), QSizeF(1, 1))).adjusted(-3, -3, 3, 3);
        if (area.contains(point) && (!m_namer || !m_namer(box.tag).isEmpty())) {
            return box.tag;
        }
    }
    return 0;
}

QRectF PreviewCanvas::elementRect(qint64 tag) const
{
    QRectF found;
    for (const reporting::ElementBox &box : m_boxes) {
        if (box.tag == tag) {
            found = found.isNull() ? widgetRect(box.box) : found.united(widgetRect(box.box));
        }
    }
    return found;
}

void PreviewCanvas::selectElement(qint64 tag)
{
    if (m_selected != tag) {
        m_selected = tag;
        update();
    }
}

void PreviewCanvas::setHovered(qint64 tag)
{
    if (m_hovered != tag) {
        m_hovered = tag;
        update();
    }
}

void PreviewCanvas::setDragLabel(const QString &text)
{
    m_dragLabel = text;
}

const QPixmap &PreviewCanvas::pageImage(const QRect &exposed)
{
    const double ratio = devicePixelRatioF();
    if (!m_pageImageValid) {
        m_pageImageValid = true;
        m_drawnTiles = QRegion();
        const QSize size = (pageRect().size() * ratio).toSize();
        if (qint64(size.width()) * size.height() > MaximumKeptPixels || size.isEmpty()) {
            m_pageImage = QPixmap();
        } else {
            // Nothing of it is touched until its tiles are drawn: at 400 % it takes some 60 MB,
            // and filling all of it at each zoom step cost more than drawing what shows.
            m_pageImage = QPixmap(size);
            m_pageImage.setDevicePixelRatio(ratio);
        }
    }
    if (m_pageImage.isNull()) {
        return m_pageImage;
    }
    // The tiles the exposed part touches that are not drawn yet, in device pixels.
    const QRect wanted = QRect(QPoint(int(std::floor(exposed.left() * ratio)), int(std::floor(exposed.top() * ratio))),
                               QPoint(int(std::ceil((exposed.right() + 1) * ratio)), int(std::ceil((exposed.bottom() + 1) * ratio))))
                             .intersected(m_pageImage.rect());
    if (wanted.isEmpty()) {
        return m_pageImage;
    }
    const QRect tiles(QPoint(wanted.left() / Tile * Tile, wanted.top() / Tile * Tile),
                      QPoint((wanted.right() / Tile + 1) * Tile - 1, (wanted.bottom() / Tile + 1) * Tile - 1));
    const QRegion missing = QRegion(tiles.intersected(m_pageImage.rect())).subtracted(m_drawnTiles);
    if (missing.isEmpty()) {
        return m_pageImage;
    }
    QPainter painter(&m_pageImage);
    // All missing tiles in one drawing: the page looks once for what its boxes hide there.
    // In the image's logical pixels, where the page is drawn.
    QRegion logical;
    for (const QRect &part : missing) {
        logical += QRectF(QPointF(part.topLeft()) / ratio, QSizeF(part.size()) / ratio).toAlignedRect();
    }
    const QRect bounds = missing.boundingRect();
    painter.setClipRegion(logical);
    // The paper's last row and column are fractions of a pixel and blend with what is under
    // them: what paintEvent lays under the page (desk and shadow), not the new pixmap's
    // uninitialised memory, which showed as a stray line that changed from one drawing of a
    // tile to the next.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(logical.boundingRect(), DeskColor);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRectF(QPointF(ShadowOffset, ShadowOffset), pageRect().size()), ShadowColor);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    reporting::paintPage(m_page, painter, QRectF(QPointF(0, 0), pageRect().size()),
                         QRectF(QPointF(bounds.topLeft()) / ratio, QSizeF(bounds.size()) / ratio), &m_playBuffers);
    m_drawnTiles += missing;
    return m_pageImage;
}

void PreviewCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), DeskColor);
    const QRectF page = pageRect();
    painter.fillRect(page.translated(ShadowOffset, ShadowOffset), ShadowColor);
    const QRect exposed = event->rect().intersected(page.toAlignedRect()).translated(-page.topLeft().toPoint());
    if (const QPixmap &image = pageImage(exposed); !image.isNull()) {
        painter.drawPixmap(page.topLeft(), image);
    } else {
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        reporting::paintPage(m_page, painter, page, QRectF(event->rect()), &m_playBuffers);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));

    if (!m_movable) {
        return;
    }
    auto outline = [&](qint64 tag, Qt::PenStyle style, const QPointF &shift) {
        const QRectF box = elementRect(tag);
        if (box.isNull()) {
            return QRectF();
        }
        const QRectF shown = box.translated(shift).adjusted(-2, -2, 2, 2);
        painter.setPen(QPen(OutlineColor, 1, style));
        painter.drawRect(shown);
        return shown;
    };
    if (m_hovered != 0 && m_hovered != m_selected && m_hovered != m_dragTag) {
        outline(m_hovered, Qt::DashLine, {});
    }
    if (m_selected != 0 && m_selected != m_dragTag) {
        outline(m_selected, Qt::SolidLine, {});
    }
    if (m_dragTag != 0) {
        const double step = m_dragOffset * screenPixelsPerReportPixel();
        outline(m_dragTag, Qt::DotLine, {});
        const QRectF moved = outline(m_dragTag, Qt::SolidLine, QPointF(step, step));
        if (!moved.isNull() && !m_dragLabel.isEmpty()) {
            const QRectF label = painter.fontMetrics().boundingRect(m_dragLabel).adjusted(-4, -2, 4, 2);
            const QRectF placed(moved.bottomLeft() + QPointF(0, 4), label.size());
            painter.fillRect(placed, OutlineColor);
            painter.setPen(Qt::white);
            painter.drawText(placed, Qt::AlignCenter, m_dragLabel);
        }
    }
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

void PreviewCanvas::mousePressEvent(QMouseEvent *event)
{
    const qint64 tag = event->button() == Qt::LeftButton ? elementAt(event->position()) : 0;
    if (tag == 0) {
        selectElement(0);
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    selectElement(tag);
    m_dragTag = tag;
    m_dragStart = event->position();
    m_dragOffset = 0;
    m_dragLabel.clear();
    event->accept();
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragTag == 0) {
        setHovered(elementAt(event->position()));
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int offset = diagonalOffset(m_dragStart, event->position());
    if (offset != m_dragOffset || m_dragLabel.isEmpty()) {
        // Only where the outline and its label were and go: the page itself is unchanged.
        const QRectF around = elementRect(m_dragTag).adjusted(-8, -8, 240, 48);
        const double step = screenPixelsPerReportPixel();
        update(around.translated(QPointF(m_dragOffset, m_dragOffset) * step).toAlignedRect());
        m_dragOffset = offset;
        emit dragMoved(m_dragTag, offset);
        update(around.toAlignedRect());
        update(around.translated(QPointF(offset, offset) * step).toAlignedRect());
    }
    event->accept();
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragTag == 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const qint64 tag = m_dragTag;
    const int offset = diagonalOffset(m_dragStart, event->position());
    m_dragTag = 0;
    m_dragOffset = 0;
    m_dragLabel.clear();
    update();
    emit dragFinished(tag, offset);
    event->accept();
}

void PreviewCanvas::leaveEvent(QEvent *event)
{
    if (m_dragTag == 0) {
        setHovered(0);
    }
    QWidget::leaveEvent(event);
}

void PreviewCanvas::keyPressEvent(QKeyEvent *event)
{
    if (m_movable && m_selected != 0) {
        const int size = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            emit nudged(m_selected, size);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            emit nudged(m_selected, -size);
            event->accept();
            return;
        case Qt::Key_Delete:
            // The layout's rows are deleted in the grid, never from the page.
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

bool PreviewCanvas::focusNextPrevChild(bool next)
{
    // Tab steps through the elements before leaving the page for the tools.
    const QList<qint64> tags = movableTags();
    if (!tags.isEmpty() && hasFocus()) {
        const qsizetype at = tags.indexOf(m_selected);
        const qsizetype to = at < 0 ? (next ? 0 : tags.size() - 1) : at + (next ? 1 : -1);
        if (to >= 0 && to < tags.size()) {
            selectElement(tags[to]);
            return true;
        }
        selectElement(0);
    }
    return QWidget::focusNextPrevChild(next);
}

bool PreviewCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const qint64 tag = elementAt(help->pos());
        if (tag != 0 && m_namer) {
            QToolTip::showText(help->globalPos(), m_namer(tag), this, elementRect(tag).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
