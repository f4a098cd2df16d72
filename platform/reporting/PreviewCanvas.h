#pragma once

#include "Page.h"
#include "ReportDocument.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <functional>

// Shows one page on a grey desk with a shadow, as a print preview does, at a given number of
// screen pixels per millimetre of paper. Draws through paintPage(), like printer and PDF.
//
// When its elements are movable, the element under the pointer is outlined and named in its
// tooltip, a click selects it (Tab and Shift+Tab step through them in the order they were
// laid out), and dragging it or an arrow key asks to move it along the page's diagonal; the
// canvas itself moves nothing and only says so (dragMoved, dragFinished, nudged). Elements are
// known by their tags: those without one (0) are not movable.
class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    // Grey shown around the page, in pixels.
    static constexpr int Margin = 24;
    static constexpr QColor DeskColor{0x80, 0x80, 0x80};
    static constexpr QColor OutlineColor{0x1a, 0x73, 0xe8};

    explicit PreviewCanvas(QWidget *parent = nullptr);

    void setPage(const reporting::Page &page, const QSizeF &paperMm);
    void setPixelsPerMm(double pixelsPerMm);
    double pixelsPerMm() const { return m_pixelsPerMm; }
    // The page's rectangle in this widget's pixels.
    QRectF pageRect() const;

    // The page's elements (ElementBox, paper units) and the report's pixels per inch, the unit
    // of a move. Keeps the selection when an element of the same tag is still there.
    void setElements(const QList<reporting::ElementBox> &boxes, double reportPixelsPerInch);
    void setElementsMovable(bool movable);
    bool elementsMovable() const { return m_movable; }
    // Names an element for its tooltip; an element it gives no name is not movable.
    void setElementNamer(std::function<QString(qint64)> namer) { m_namer = std::move(namer); }
    // The tag of the movable element topmost under `point` (this widget's pixels); 0 for none.
    qint64 elementAt(const QPointF &point) const;
    // An element's box in this widget's pixels (the first of its tag); empty when not there.
    QRectF elementRect(qint64 tag) const;
    qint64 hoveredElement() const { return m_hovered; }
    qint64 selectedElement() const { return m_selected; }
    void selectElement(qint64 tag);
    // Screen pixels per report pixel at the current zoom.
    double screenPixelsPerReportPixel() const;
    // A pointer's move from `from` to `to` (this widget's pixels) projected onto the page's
    // diagonal, in whole report pixels along each axis.
    int diagonalOffset(const QPointF &from, const QPointF &to) const;
    bool dragging() const { return m_dragTag != 0; }
    // Drawn beside the dragged element; set while answering dragMoved.
    void setDragLabel(const QString &text);

    QSize sizeHint() const override;

signals:
    // Ctrl + wheel: positive steps zoom in.
    void zoomStep(int steps);
    // The element `tag` is being dragged `offset` report pixels along the diagonal.
    void dragMoved(qint64 tag, int offset);
    // Released there; `offset` 0 is a click.
    void dragFinished(qint64 tag, int offset);
    // An arrow key on the selected element: `steps` report pixels along the diagonal.
    void nudged(qint64 tag, int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

private:
    QRectF widgetRect(const QRectF &paperBox) const;
    void setHovered(qint64 tag);
    // The movable elements' tags in layout order, each once: a name asked for each element,
    // so made only when the user steps through them.
    QList<qint64> movableTags() const;
    // Whether `tag` is on the page and movable.
    bool isMovable(qint64 tag) const;
    // The page drawn at the current zoom, kept while neither changes, so that outlines, a drag
    // and scrolling back repaint without drawing the page again; null when too large to keep.
    // Drawn a tile at a time as parts of it come into view: `exposed` is the part wanted now,
    // in the page's pixels.
    const QPixmap &pageImage(const QRect &exposed);

    reporting::Page m_page;
    QSizeF m_paperMm{210, 297};
    double m_pixelsPerMm = 96 / 25.4;
    QPixmap m_pageImage;
    bool m_pageImageValid = false;
    // The tiles of m_pageImage drawn so far, in its device pixels.
    QRegion m_drawnTiles;
    // What drawing a part of the page works in, kept from one drawing to the next.
    reporting::PlayBuffers m_playBuffers;

    QList<reporting::ElementBox> m_boxes;
    double m_reportPixelsPerInch = 96;
    bool m_movable = false;
    std::function<QString(qint64)> m_namer;
    qint64 m_hovered = 0;
    qint64 m_selected = 0;
    qint64 m_dragTag = 0;
    QPointF m_dragStart;
    int m_dragOffset = 0;
    QString m_dragLabel;
};
