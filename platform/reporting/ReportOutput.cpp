#include "ReportOutput.h"

#include "Exception.h"
#include "PagePainter.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace reporting {

namespace {

QPageLayout marginlessLayout(const ReportDocument &document)
{
    return QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The whole sheet in the device's pixels, with the painter's origin at its corner.
QRectF sheetRect(const QPagedPaintDevice &device, int resolution)
{
    return QRectF(QPointF(0, 0), QSizeF(device.pageLayout().fullRectPixels(resolution).size()));
}

} // namespace

void configurePrinter(QPrinter &printer, const ReportDocument &document)
{
    printer.setPageLayout(marginlessLayout(document));
    // After the layout, which may otherwise bring the printer's own margins back.
    printer.setFullPage(true);
    printer.setCopyCount(document.copies);
    printer.setDuplex(document.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setDocName(document.title.isEmpty() ? QStringLiteral("Report") : document.title);
    const int pageCount = int(document.pages.size());
    if ((document.firstPage > 0 || document.lastPage > 0) && pageCount > 0) {
        const int from = std::clamp(document.firstPage > 0 ? document.firstPage : 1, 1, pageCount);
        const int to = std::clamp(document.lastPage > 0 ? document.lastPage : pageCount, from, pageCount);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
}

void printDocument(const ReportDocument &document, QPrinter &printer)
{
    const int pageCount = int(document.pages.size());
    int from = 1;
    int to = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount);
    }
    if (from > to) {
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw Exception(QStringLiteral("Printing on %1 could not start.")
                            .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
    }
    for (int page = from; page <= to; ++page) {
        if (page > from) {
            printer.newPage();
        }
        paintPage(document.pages[page - 1], painter, sheetRect(printer, printer.resolution()));
    }
    painter.end();
}

void savePdf(const ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(document.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : document.title);
    writer.setCreator(QStringLiteral("reportpad"));
    writer.setPageLayout(marginlessLayout(document));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw Exception(QStringLiteral("The PDF file %1 cannot be written.").arg(fileName));
    }
    for (qsizetype page = 0; page < document.pages.size(); ++page) {
        if (page > 0) {
            writer.newPage();
        }
        paintPage(document.pages[page], painter, sheetRect(writer, writer.resolution()));
    }
    if (!painter.end()) {
        throw Exception(QStringLiteral("The PDF file %1 could not be finished.").arg(fileName));
    }
}

} // namespace reporting
