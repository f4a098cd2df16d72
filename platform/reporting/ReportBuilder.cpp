#include "ReportBuilder.h"
#include "ReportBuilder_p.h"

#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TQRBand.h"
#include "TQRDBText.h"
#include "TQRPage.h"
#include "TQuickRep.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace reporting {

namespace {

QRectF toPaperUnits(const QRectF &tenths)
{
    return {tenths.x() * PaperUnitsPerTenth, tenths.y() * PaperUnitsPerTenth, tenths.width() * PaperUnitsPerTenth,
            tenths.height() * PaperUnitsPerTenth};
}

void drawFrame(QPainter &painter, const TQRFrame &frame, const QRectF &rect, double pixelsPerInch)
{
    if (!frame.anyLine()) {
        return;
    }
    QPen pen(paperColor(frame.color()));
    pen.setWidthF(pixelsToTenths(std::max(frame.width(), 1), pixelsPerInch) * PaperUnitsPerTenth);
    pen.setCapStyle(Qt::SquareCap);
    painter.save();
    painter.setPen(pen);
    if (frame.drawTop()) {
        painter.drawLine(rect.topLeft(), rect.topRight());
    }
    if (frame.drawBottom()) {
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    if (frame.drawLeft()) {
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    if (frame.drawRight()) {
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    painter.restore();
}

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

// Lays bands out page after page, recording each page once.
class PageBuilder {
public:
    explicit PageBuilder(TQuickRep &report) : m_report(report), m_page(*report.page())
    {
        const QSizeF paper = m_page.paperTenths();
        m_paperTenths = paper;
        m_bandWidth = std::max(0.0, paper.width() - m_page.leftMargin() - m_page.rightMargin());
        for (TQRBand *band : report.bands()) {
            m_byType[band->bandType()].append(band);
        }
    }

    ReportDocument run()
    {
        ReportDocument document;
        document.pageSize = m_page.pageSize();
        document.orientation = m_page.pageOrientation();
        document.paperMm = m_paperTenths / 10.0;
        document.title = m_report.reportTitle();
        const TQRPrinterSettings &printer = *m_report.printerSettings();
        document.copies = std::max(1, printer.copies());
        document.duplex = printer.duplex();
        document.firstPage = printer.firstPage();
        document.lastPage = printer.lastPage();

        TDataSet *data = m_report.dataSet();
        const bool hasRows = data && data->active() && !data->isEmpty();
        if (!hasRows && !m_report.printIfEmpty()) {
            return document;
        }

        startPage();
        placeAll(TQRBand::rbTitle);
        placeAll(TQRBand::rbColumnHeader);
        if (hasRows) {
            for (data->first(); !data->eof(); data->next()) {
                placeAll(TQRBand::rbDetail);
            }
        }
        placeAll(TQRBand::rbSummary);
        finishPage(true);
        document.pages = std::move(m_pages);
        return document;
    }

private:
    double footerHeight() const
    {
        double height = 0;
        for (const TQRBand *band : m_byType.value(TQRBand::rbPageFooter)) {
            height += band->size()->height();
        }
        return height;
    }

    void startPage()
    {
        m_picture = QPicture();
        m_painter.begin(&m_picture);
        m_draw.painterReset();
        m_used = 0;
        m_hasContent = false;
        m_bottom = m_paperTenths.height() - m_page.bottomMargin() - m_page.topMargin() - footerHeight();
        const bool first = m_pages.isEmpty();
        if (!first || m_report.options().testFlag(TQuickRep::FirstPageHeader)) {
            for (const TQRBand *band : m_byType.value(TQRBand::rbPageHeader)) {
                draw(*band);
            }
        }
        for (const TQRBand *band : m_byType.value(TQRBand::rbOverlay)) {
            drawBand(m_painter, *band, bandOrigin(m_page.leftMargin(), m_page.topMargin(), 0), m_bandWidth, m_draw);
        }
    }

    void finishPage(bool last)
    {
        if (!last || m_report.options().testFlag(TQuickRep::LastPageFooter)) {
            double top = m_paperTenths.height() - m_page.bottomMargin() - footerHeight();
            for (const TQRBand *band : m_byType.value(TQRBand::rbPageFooter)) {
                drawBand(m_painter, *band, QPointF(m_page.leftMargin(), top), m_bandWidth, m_draw);
                top += band->size()->height();
            }
        }
        const QRectF content(m_page.leftMargin(), m_page.topMargin(), m_bandWidth,
                             m_paperTenths.height() - m_page.topMargin() - m_page.bottomMargin());
        drawFrame(m_painter, *m_report.frame(), toPaperUnits(content), m_report.pixelsPerInch());
        m_painter.end();
        m_picture.setBoundingRect(QRect(0, 0, int(std::lround(m_paperTenths.width() * PaperUnitsPerTenth)),
                                        int(std::lround(m_paperTenths.height() * PaperUnitsPerTenth))));
        m_pages.append(m_picture);
    }

    void placeAll(TQRBand::BandType type)
    {
        for (const TQRBand *band : m_byType.value(type)) {
            place(*band);
        }
    }

    void place(const TQRBand &band)
    {
        const double height = band.size()->height();
        if (m_hasContent && (band.forceNewPage() || m_used + height > m_bottom)) {
            finishPage(false);
            startPage();
        }
        draw(band);
        m_hasContent = true;
    }

    void draw(const TQRBand &band)
    {
        drawBand(m_painter, band, bandOrigin(m_page.leftMargin(), m_page.topMargin(), m_used), m_bandWidth, m_draw);
        m_used += band.size()->height();
    }

    TQuickRep &m_report;
    const TQRPage &m_page;
    QSizeF m_paperTenths;
    double m_bandWidth = 0;
    QHash<int, QList<const TQRBand *>> m_byType;
    QList<QPicture> m_pages;
    QPicture m_picture;
    QPainter m_painter;
    DrawContext m_draw;
    double m_used = 0;
    double m_bottom = 0;
    bool m_hasContent = false;
};

} // namespace

ReportDocument buildReport(TQuickRep &report)
{
    return PageBuilder(report).run();
}

void drawBand(QPainter &painter, const TQRBand &band, const QPointF &corner, double bandWidth, DrawContext &context)
{
    const QRectF area = toPaperUnits(QRectF(corner, QSizeF(bandWidth, band.size()->height())));
    if (band.color() != Graphics::clNone) {
        painter.fillRect(area, paperColor(band.color()));
    }
    // The band prints at one row, so elements showing the same field show the same text.
    const TDataSet *lastSet = nullptr;
    QString lastField;
    PrintedText lastText;
    bool known = false;
    for (const TQRDBText *element : band.elements()) {
        if (!known || element->dataSet() != lastSet || element->dataField() != lastField) {
            lastSet = element->dataSet();
            lastField = element->dataField();
            lastText.text = element->printedStart(&lastText.whole);
            known = true;
        }
        drawElement(painter, *element, lastText, corner, bandWidth, context);
    }
    drawFrame(painter, *band.frame(), area, band.pixelsPerInch());
}

void drawElement(QPainter &painter, const TQRDBText &element, const QPointF &corner, double bandWidth,
                 DrawContext &context)
{
    PrintedText printed;
    printed.text = element.printedStart(&printed.whole);
    drawElement(painter, element, printed, corner, bandWidth, context);
}

void drawElement(QPainter &painter, const TQRDBText &element, PrintedText &printed, const QPointF &corner,
                 double bandWidth, DrawContext &context)
{
    const TFont &font = element.effectiveFont();
    const double pixelSize = pointsToPaperUnits(font.pointSizeF());

    QRectF area = toPaperUnits(elementOnPaper(corner, element.placeTenths()));
    if (element.alignToBand()) {
        area.setLeft(corner.x() * PaperUnitsPerTenth);
        area.setWidth(bandWidth * PaperUnitsPerTenth);
    }
    int flags = int(horizontalAlignment(element.alignment())) | Qt::AlignTop | Qt::TextDontClip;
    // An auto-sized element's box is its one line of text exactly, so the text starts at the
    // box's corner whatever the alignment.
    const bool oneLine = element.autoSize() && !element.alignToBand();
    QString text = visiblePart(element, printed.text, area, oneLine, pixelSize);
    if (!printed.whole && text.size() == printed.text.size()) {
        // All of the start can show: the rest may too.
        printed = PrintedText{element.printedText(), true};
        text = visiblePart(element, printed.text, area, oneLine, pixelSize);
    }
    // Copied: the cache may drop it while later elements are measured.
    const MeasuredText measured = context.measures.measure(font, text, pixelSize);
    if (oneLine) {
        // An auto-sized element fits what it prints, on one line, whatever the design showed.
        area.setWidth(text.isEmpty() ? 0.0 : measured.extent.width());
        area.setHeight(std::max(area.height(), text.isEmpty() ? 0.0 : measured.extent.height()));
    } else if (element.wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    if (element.autoStretch() && !text.isEmpty()) {
        area.setHeight(
            std::max(area.height(), QFontMetricsF(measured.font).boundingRect(area, flags, text).height()));
    }

    if (!element.transparent() && element.color() != Graphics::clNone && !area.isEmpty()) {
        // Pen off and the brush set only when they change records less than fillRect, which
        // sets and restores pen and brush around every rectangle.
        if (context.pen != QColor()) {
            painter.setPen(Qt::NoPen);
            context.pen = QColor();
        }
        const QColor fill = paperColor(element.color());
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
        if (plain) {
            painter.drawText(QPointF(area.left(), area.top() + measured.ascent), text);
        } else {
            painter.drawText(area, flags, text);
        }
    }
    if (const TQRFrame *frame = element.frameIfMade()) {
        drawFrame(painter, *frame, area, element.pixelsPerInch());
    }
}

} // namespace reporting
