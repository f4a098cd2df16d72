#pragma once

#include <QColor>
#include <QPicture>
#include <QSizeF>
#include <QWidget>

// Shows one page on a grey desk with a shadow, as a print preview does, at a given number of
// screen pixels per millimetre of paper. Draws through paintPage(), like printer and PDF.
class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    // Grey shown around the page, in pixels.
    static constexpr int Margin = 24;
    static constexpr QColor DeskColor{0x80, 0x80, 0x80};

    explicit PreviewCanvas(QWidget *parent = nullptr);

    void setPage(const QPicture &page, const QSizeF &paperMm);
    void setPixelsPerMm(double pixelsPerMm);
    double pixelsPerMm() const { return m_pixelsPerMm; }
    // The page's rectangle in this widget's pixels.
    QRectF pageRect() const;

    QSize sizeHint() const override;

signals:
    // Ctrl + wheel: positive steps zoom in.
    void zoomStep(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPicture m_page;
    QSizeF m_paperMm{210, 297};
    double m_pixelsPerMm = 96 / 25.4;
};
