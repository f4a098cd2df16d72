#include "TQRDBText.h"

#include "BandPrint_p.h"
#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TextMeasureCache_p.h"
#include "TField.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace reporting {
namespace {

Qt::Alignment horizontalAlignment(TQRDBText::Alignment alignment)
{
    switch (alignment) {
    case TQRDBText::taRightJustify:
        return Qt::AlignRight;
    case TQRDBText::taCenter:
        return Qt::AlignHCenter;
    case TQRDBText::taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

// Texts up to this many characters are laid out whole; longer ones only as far as they can
// reach the paper's edge, found by measuring prefixes that double from this length. A field
// may hold far more than it was made for (SQLite does not enforce VARCHAR(50)): measuring,
// recording and painting five million characters took seconds for a line of which a hundred
// show, and even 512 characters, shaped to measure, to record and to paint, made a preview
// take several times as long as one of a short field.
constexpr qsizetype WholeText = 64;

// The start of a long `text` whose one-line advance in `font` passes `reach` (paper units) by
// a margin, cut at whole characters; the text itself when it does not get that far. Measured
// in doubling prefixes, so the cost follows what can show, not the text's length.
QString reachingPart(const QString &text, const TFont &font, double pixelSize, double reach)
{
    if (text.size() <= WholeText) {
        return text;
    }
    // Past the edge by a few characters, so no glyph at the edge loses a mark that follows it.
    const double needed = std::max(reach, 0.0) + 4 * pixelSize;
    for (qsizetype length = WholeText; length < text.size(); length *= 2) {
        qsizetype cut = length;
        if (text.at(cut - 1).isHighSurrogate()) {
            ++cut;
        }
        QString part = text.left(cut);
        if (QFontMetricsF(fontForText(font, part, pixelSize)).horizontalAdvance(part) >= needed) {
            return part;
        }
    }
    return text;
}

// What of `text` an element whose box is `area` (paper units) can show on its paper: on one
// line, up to the paper's right edge; in a box of several lines, no more than as many paper
// widths as lines fit down the paper. Whole when the element is on no report.
QString visiblePart(const TQRDBText &element, const QString &text, const QRectF &area, bool oneLine,
                    double pixelSize)
{
    if (text.size() <= WholeText || !element.band() || !element.band()->report()) {
        return text;
    }
    const QSizeF paper = element.band()->report()->page()->paperTenths() * PaperUnitsPerTenth;
    if (oneLine) {
        return reachingPart(text, element.effectiveFont(), pixelSize, paper.width() - area.left());
    }
    // A line is taller than the font's pixel size, so this counts more lines than fit.
    const double lines = std::ceil(std::max(paper.height() - area.top(), 0.0) / std::max(pixelSize, 1.0)) + 1;
    return reachingPart(text, element.effectiveFont(), pixelSize, lines * paper.width());
}

} // namespace
} // namespace reporting

#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
// A preview makes two of these per layout row; what the heap hands out for one is sizeof + 8
// rounded up to 16.
static_assert(sizeof(TQRDBText) <= 120, "a text element outgrew its 128 bytes on the heap");
#endif

TQRDBText::TQRDBText(QObject *owner) : TQRPrintable(owner) {}

void TQRDBText::setColor(Graphics::TColor color)
{
    if (partsIfMade() || color != DefaultColor) {
        parts().color = color;
    }
}

TFont *TQRDBText::ownFont() const
{
    Parts &made = parts();
    if (!made.font) {
        auto *self = const_cast<TQRDBText *>(this);
        TFont *font = new TFont(self);
        made.font = font;
        // The own font starts as what the element showed: its report's font while it follows
        // it, else a copy of a new report's font, so setting one of its properties (say Size)
        // changes only that property.
        if (band() && band()->report()) {
            font->assign(*band()->report()->font());
        } else {
            font->setName(QStringLiteral("Arial"));
            font->setHeight(-13);
        }
        connect(font, &TFont::changed, self, [self] {
            self->m_parentFont = false;
            self->applyAutoSize();
        });
    }
    return made.font;
}

void TQRDBText::placedOnBand()
{
    TFont *font = partsIfMade() ? partsIfMade()->font : nullptr;
    if (m_parentFont && font && band()->report()) {
        const QSignalBlocker quiet(font);
        font->assign(*band()->report()->font());
    }
    applyAutoSize();
}

void TQRDBText::setDataField(const QString &name)
{
    m_dataField = name;
    applyAutoSize();
}

void TQRDBText::setAutoSize(bool on)
{
    m_autoSize = on;
    applyAutoSize();
}

void TQRDBText::setParentFont(bool on)
{
    if (!on) {
        // Made now, from what the element printed until now.
        ownFont();
    }
    m_parentFont = on;
    TFont *font = partsIfMade() ? partsIfMade()->font : nullptr;
    if (on && font && band() && band()->report()) {
        const QSignalBlocker quiet(font);
        font->assign(*band()->report()->font());
    }
    applyAutoSize();
}

const TFont &TQRDBText::effectiveFont() const
{
    if (m_parentFont && band() && band()->report()) {
        return *band()->report()->font();
    }
    return *ownFont();
}

QString TQRDBText::printedText() const
{
    if (!m_dataSet || m_dataField.isEmpty() || !m_dataSet->active()) {
        return {};
    }
    const TField *field = m_dataSet->findField(m_dataField);
    return field ? field->displayText() : QString();
}

QString TQRDBText::printedStart(bool *whole) const
{
    *whole = true;
    if (!m_dataSet || m_dataField.isEmpty() || !m_dataSet->active()) {
        return {};
    }
    const TField *field = m_dataSet->findField(m_dataField);
    return field ? field->displayStart(whole) : QString();
}

QRectF TQRDBText::print(reporting::BandPrint &band) const
{
    using namespace reporting;
    FieldText &last = band.fieldText;
    if (!last.known || m_dataSet != last.dataSet || m_dataField != last.field) {
        last.dataSet = m_dataSet;
        last.field = m_dataField;
        last.printed.text = printedStart(&last.printed.whole);
        last.known = true;
    }
    QPainter &painter = band.painter;
    const QPointF &corner = band.corner;
    const double bandWidth = band.width;
    DrawContext &context = band.draw;
    PrintedText &printed = last.printed;

    const TFont &font = effectiveFont();
    const double pixelSize = pointsToPaperUnits(font.pointSizeF());

    QRectF area = toPaperUnits(elementOnPaper(corner, placeTenths()));
    if (alignToBand()) {
        area.setLeft(corner.x() * PaperUnitsPerTenth);
        area.setWidth(bandWidth * PaperUnitsPerTenth);
    }
    int flags = int(horizontalAlignment(alignment())) | Qt::AlignTop | Qt::TextDontClip;
    // An auto-sized element's box is its one line of text exactly, so the text starts at the
    // box's corner whatever the alignment.
    const bool oneLine = autoSize() && !alignToBand();
    QString text = visiblePart(*this, printed.text, area, oneLine, pixelSize);
    if (!printed.whole && text.size() == printed.text.size()) {
        // All of the start can show: the rest may too.
        printed = PrintedText{printedText(), true};
        text = visiblePart(*this, printed.text, area, oneLine, pixelSize);
    }
    // Copied: the cache may drop it while later elements are measured.
    const MeasuredText measured = context.measures.measure(font, text, pixelSize, context.recorder);
    if (oneLine) {
        // An auto-sized element fits what it prints, on one line, whatever the design showed.
        area.setWidth(text.isEmpty() ? 0.0 : measured.extent.width());
        area.setHeight(std::max(area.height(), text.isEmpty() ? 0.0 : measured.extent.height()));
    } else if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    if (autoStretch() && !text.isEmpty()) {
        area.setHeight(
            std::max(area.height(), QFontMetricsF(measured.font).boundingRect(area, flags, text).height()));
    }

    if (!transparent() && color() != Graphics::clNone && !area.isEmpty()) {
        // Pen off and the brush set only when they change records less than fillRect, which
        // sets and restores pen and brush around every rectangle.
        if (context.pen != QColor()) {
            painter.setPen(Qt::NoPen);
            context.pen = QColor();
        }
        const QColor fill = paperColor(color());
        if (context.brush != fill) {
            painter.setBrush(fill);
            context.brush = fill;
        }
        // Four corners record in little more than half of what a rectangle records (Qt keeps a
        // rectangle as a path in a recording).
        const QPointF corners[4] = {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()};
        painter.drawPolygon(corners, 4);
    }
    if (!text.isEmpty()) {
        if (context.fontId != measured.fontId) {
            painter.setFont(measured.font);
            context.fontId = measured.fontId;
        }
        const QColor ink = paperColor(font.color());
        if (context.pen != ink) {
            painter.setPen(ink);
            context.pen = ink;
        }
        // Line breaks and tabs need the layout of the boxed call; a plain line is drawn at its
        // baseline, where that layout would put it, without shaping the text a second time.
        const bool plain = oneLine && !text.contains(u'\n') && !text.contains(u'\t') &&
                           !text.contains(QChar::LineSeparator) && !text.contains(QChar::ParagraphSeparator);
        if (plain && context.recorder && measured.line.isReplayable()) {
            // As drawText records it, from the layout made when the text was measured.
            context.recorder->drawLine(painter, QPointF(area.left(), area.top() + measured.ascent), measured.line);
        } else if (plain) {
            painter.drawText(QPointF(area.left(), area.top() + measured.ascent), text);
        } else {
            painter.drawText(area, flags, text);
        }
    }
    if (const TQRFrame *frame = frameIfMade()) {
        drawFrame(painter, *frame, area, pixelsPerInch());
    }
    return area;
}

void TQRDBText::applyAutoSize()
{
    // Auto size works on the design surface, which an element only has on a band.
    if (!m_autoSize || !band() || m_dataField.isEmpty() || m_loading) {
        return;
    }
    const TFont &font = effectiveFont();
    const double em = reporting::pointsToPaperUnits(font.pointSizeF());
    QSizeF extent;
    if (const TQuickRep *report = band()->report()) {
        extent = report->textMeasures().measure(font, m_dataField, em).extent;
    } else {
        extent = reporting::textExtent(reporting::fontForText(font, m_dataField, em), m_dataField);
    }
    const double ppi = pixelsPerInch();
    const QSizeF textPixels(reporting::paperUnitsToPixels(extent.width(), ppi),
                            reporting::paperUnitsToPixels(extent.height(), ppi));
    const QSize fitted = reporting::autoSizePixels(textPixels, textPixels.height(), height());
    setWidth(fitted.width());
    setHeight(fitted.height());
}
