#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace reporting {

// One run of text as a page draws it. Places are in millimetres from the sheet's top-left
// corner: `topLeft` is where the line's box starts (baseline minus the font's ascent).
struct RecordedText {
    QString text;
    QPointF topLeft;
    QPointF baseline;
    double width = 0;
    QFont font;
    QColor color;
};

// A filled area (element backgrounds, band colours) in millimetres, with its colour.
struct RecordedRect {
    QRectF rect;
    QColor color;
};

// A stroked line (frames) in millimetres, with its colour and width.
struct RecordedLine {
    QLineF line;
    QColor color;
    double width = 0;
};

// Reads a page's recording back by playing it into a device that only listens: what was drawn,
// where, and in which font. Tests and benchmarks judge the engine's output through this.
// Text items Qt splits by script (Chinese, then Latin) are joined back into the run they were.
class PageInspector {
public:
    explicit PageInspector(const QPicture &page);

    const QList<RecordedText> &texts() const { return m_texts; }
    const QList<RecordedRect> &rects() const { return m_rects; }
    const QList<RecordedLine> &lines() const { return m_lines; }
    // The texts in drawing order.
    QStringList strings() const;

private:
    QList<RecordedText> m_texts;
    QList<RecordedRect> m_rects;
    QList<RecordedLine> m_lines;
};

// The texts of a page in drawing order.
QList<RecordedText> recordedTexts(const QPicture &page);

} // namespace reporting
