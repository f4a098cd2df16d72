#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace reporting {

// The PDF text layer (withDrawnText in PdfTextLayer.h) lives in the module reportpad-pdftext with
// qpdf, loaded when a PDF is first written: a run that never writes one never loads qpdf.
class PdfTextModule {
public:
    static QString moduleName() { return QStringLiteral("reportpad-pdftext"); }
    static constexpr const char *entryPoint = "reportpad_pdf_with_drawn_text";
    // withDrawnText(pdf, runs) into `corrected`; false, with the reason (the end of a sentence)
    // in `problem`, when the PDF cannot be read. Never raises.
    using Entry = bool (*)(const QByteArray &pdf, const QList<QStringList> &runs, QByteArray &corrected,
                           QString &problem);

    // The module's entry, loaded once. Raises Exception naming the PDF file `fileName` that was to
    // be written and the module's file when the module is missing or cannot be loaded; callers
    // ask before they write anything, so no file is left half-made.
    static Entry require(const QString &fileName);
};

} // namespace reporting
