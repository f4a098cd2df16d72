// The entry point of the module reportpad-pdftext (PdfTextModule.h): the text layer over qpdf.
// Nothing thrown here crosses into the program; the reason goes back as text.

#include "Exception.h"
#include "PdfTextLayer.h"

extern "C" Q_DECL_EXPORT bool reportpad_pdf_with_drawn_text(const QByteArray &pdf, const QList<QStringList> &runs,
                                                            QByteArray &corrected, QString &problem)
{
    try {
        corrected = reporting::withDrawnText(pdf, runs);
        return true;
    } catch (const Exception &error) {
        problem = error.message();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    return false;
}
