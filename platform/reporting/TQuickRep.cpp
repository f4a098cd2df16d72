#include "TQuickRep.h"

#include "EventLoopPreviewHost.h"
#include "ReportBuilder.h"
#include "TQRBand.h"
#include "TQRPreviewWindow.h"

#include <QGuiApplication>
#include <QScreen>

TQuickRep::TQuickRep(QObject *owner)
    : QObject(owner),
      m_font(new TFont(this)),
      m_frame(new TQRFrame(this)),
      m_functions(new TOwnedCollection<TQRFunction>(this)),
      m_page(new TQRPage(this)),
      m_printerSettings(new TQRPrinterSettings(this))
{
    m_font->setName(QStringLiteral("Arial"));
    m_font->setHeight(-13);
}

TQuickRep::~TQuickRep() = default;

double TQuickRep::screenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : double(TFont::DesignPixelsPerInch);
}

double TQuickRep::pixelsPerInch() const
{
    return m_pixelsPerInch > 0 ? m_pixelsPerInch : screenPixelsPerInch();
}

void TQuickRep::attachBand(TQRBand *band)
{
    if (!m_bands.contains(band)) {
        m_bands.append(band);
    }
}

void TQuickRep::detachBand(TQRBand *band)
{
    m_bands.removeAll(band);
}

reporting::ReportDocument TQuickRep::build()
{
    return reporting::buildReport(*this);
}

void TQuickRep::Preview()
{
    // The pages are drawn now; the window keeps its own copy, so nothing done to the report
    // while it is open (another preview included) changes what it shows.
    reporting::ReportDocument document = build();
    reporting::EventLoopPreviewHost standard;
    reporting::PreviewHost &host = m_previewHost ? *m_previewHost : standard;

    QPointer<TQRPreviewWindow> window = new TQRPreviewWindow(std::move(document));
    host.show(*window);
    if (window) {
        host.wait(*window);
    }
    // Still there: the application is ending under the preview.
    if (window) {
        window->close();
    }
}
