#include "WindowPreviewHost.h"

#include "PageSource.h"
#include "ReportBuilder.h"
#include "TQRPreviewWindow.h"
#include "TQuickRep.h"

#include <QPointer>

namespace reporting {

void WindowPreviewHost::preview(TQuickRep &report)
{
    // The pages are drawn now; the window keeps its own copy, so nothing done to the report
    // while it is open (another preview included) changes what it shows.
    BuildProgress *progress = report.buildProgress();
    std::optional<ReportDocument> document;
    try {
        document = buildReport(report, progress);
    } catch (...) {
        report.setPreviewStopped(true);
        if (progress) {
            progress->finished();
        }
        throw;
    }
    report.setPreviewStopped(!document);
    if (progress) {
        progress->finished();
    }
    if (!document) {
        return;
    }
    QPointer<TQRPreviewWindow> window = new TQRPreviewWindow(std::move(*document));
    if (PageSource *source = report.pageSource()) {
        window->followSource(source);
    } else {
        window->setStatusText(report.previewStatus());
    }
    show(*window);
    if (window) {
        wait(*window);
    }
    // Still there: the application is ending under the preview.
    if (window) {
        window->close();
    }
}

} // namespace reporting
