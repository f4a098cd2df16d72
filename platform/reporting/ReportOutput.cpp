#include "ReportOutput.h"

#include "Exception.h"
#include "PagePainter.h"
#include "PdfTextLayer.h"
#include "PdfTextModule.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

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

// The runs of the pages from `from` to `to` (counting from 1), as they went to the PDF writer.
QList<QStringList> runsOfPages(const ReportDocument &document, int from, int to)
{
    QList<QStringList> runs;
    for (int page = from; page <= to; ++page) {
        runs.append(textRuns(document.pages[page - 1]));
    }
    return runs;
}

QByteArray withDrawnText(const QByteArray &pdf, const QList<QStringList> &runs, const QString &fileName)
{
    QByteArray corrected;
    QString problem;
    if (!PdfTextModule::require(fileName)(pdf, runs, corrected, problem)) {
        throw Exception(QCoreApplication::translate("ReportOutput", "The PDF file %1 could not be finished: %2.")
                            .arg(fileName, problem));
    }
    return corrected;
}

void writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw Exception(QCoreApplication::translate("ReportOutput", "The PDF file %1 could not be written: %2.")
                            .arg(file.fileName(), file.errorString()));
    }
}

// Printing to a PDF file goes through the same writer as Save as PDF, so its text is corrected
// the same way once the printer has closed the file.
void correctPrintedPdf(const QString &fileName, const QList<QStringList> &runs)
{
    QFile printed(fileName);
    if (!printed.open(QIODevice::ReadOnly)) {
        throw Exception(QCoreApplication::translate("ReportOutput", "The printed PDF file %1 cannot be read: %2.")
                            .arg(fileName, printed.errorString()));
    }
    const QByteArray written = printed.readAll();
    printed.close();
    const QByteArray corrected = withDrawnText(written, runs, fileName);
    if (corrected == written) {
        return;
    }
    QSaveFile file(fileName);
    // The printer could write the file in a folder we may not add files to; so can we.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Exception(QCoreApplication::translate("ReportOutput", "The PDF file %1 cannot be written: %2.")
                            .arg(fileName, file.errorString()));
    }
    writeWhole(file, corrected);
}

} // namespace

void configurePrinter(QPrinter &printer, const ReportDocument &document)
{
    printer.setPageLayout(marginlessLayout(document));
    // After the layout, which may otherwise bring the printer's own margins back.
    printer.setFullPage(true);
    printer.setCopyCount(document.copies);
    printer.setDuplex(document.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setDocName(document.title.isEmpty() ? QCoreApplication::translate("ReportOutput", "Report")
                                                : document.title);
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
    const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (toPdfFile) {
        // Before the printer writes anything: without the text module the file is not started.
        PdfTextModule::require(printer.outputFileName());
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw Exception(
            QCoreApplication::translate("ReportOutput", "Printing on %1 could not start.")
                .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
    }
    for (int page = from; page <= to; ++page) {
        if (page > from) {
            printer.newPage();
        }
        paintPage(document.pages[page - 1], painter, sheetRect(printer, printer.resolution()));
    }
    painter.end();
    if (toPdfFile) {
        correctPrintedPdf(printer.outputFileName(), runsOfPages(document, from, to));
    }
}

void savePdf(const ReportDocument &document, const QString &fileName)
{
    // Before anything is written: without the text module no file is started.
    PdfTextModule::require(fileName);
    // Opened first, so that a folder we may not write in is known before any page is drawn; the
    // old file stays as it was until the new one is complete.
    QSaveFile file(fileName);
    // A file we may write in a folder we may not add files to is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Exception(QCoreApplication::translate("ReportOutput", "The PDF file %1 cannot be written: %2.")
                            .arg(fileName, file.errorString()));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(document.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : document.title);
        writer.setCreator(QStringLiteral("reportpad"));
        writer.setPageLayout(marginlessLayout(document));
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw Exception(
                QCoreApplication::translate("ReportOutput", "The PDF file %1 cannot be written.").arg(fileName));
        }
        for (qsizetype page = 0; page < document.pages.size(); ++page) {
            if (page > 0) {
                writer.newPage();
            }
            paintPage(document.pages[page], painter, sheetRect(writer, writer.resolution()));
        }
        if (!painter.end()) {
            throw Exception(
                QCoreApplication::translate("ReportOutput", "The PDF file %1 could not be finished.").arg(fileName));
        }
    }
    writeWhole(file, withDrawnText(buffer.data(), runsOfPages(document, 1, int(document.pages.size())), fileName));
}

} // namespace reporting
