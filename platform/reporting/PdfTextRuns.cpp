// The runs a page draws, read without qpdf: the program hands them to the PDF text module
// (PdfTextModule), which is loaded only when a PDF is written.

#include "PageListener.h"
#include "PagePainter.h"
#include "PdfTextLayer.h"

#include <QPainter>

namespace reporting {

QStringList textRuns(const Page &page)
{
    PageListener device(page);
    {
        QPainter painter(&device);
        paintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(page.boundingRect().size())));
    }
    QStringList runs;
    for (const RecordedText &item : device.texts()) {
        runs.append(item.text);
    }
    return runs;
}

} // namespace reporting
