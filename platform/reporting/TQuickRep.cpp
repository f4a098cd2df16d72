/*
 * Holds a report template's settings and its list of bands, and passes the template on to be
 * previewed. Bands are listed once each, in attaching order. Preview() only checks for a lent host
 * and leaves building and showing to it.
 */
#include "TQuickRep.h"

#include "Exception.h"
#include "PageSource.h"
#include "PreviewHost.h"
#include "TextMeasureCache_p.h"

#include <QGuiApplication>
#include <QScreen>

TQuickRep::TQuickRep(QObject *owner)
    : QObject(owner),
      m_font(new TFont(this)),
      m_frame(new TQRFrame(this)),
      m_functions(new TOwnedCollection<TQRFunction>(this)),
      m_page(new TQRPage(this)),
      m_printerSettings(new TQRPrinterSettings(this)),
      m_textMeasures(std::make_unique<reporting::TextMeasureCache>())
{
    m_font->setName(QStringLiteral("Arial"));
    // 13 pixels at 96 per inch, so 13 * 72 / 96 = 9.75 points.
    m_font->setHeight(-13);
}

// Defined here because unique_ptr needs the complete TextMeasureCache to delete it, and the header
// only declares that class.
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

void TQuickRep::Preview()
{
    if (!m_previewHost) {
        throw EComponentError(tr("%1: the report has no preview host to show its pages.").arg(objectName()));
    }
    m_previewHost->preview(*this);
}

void TQuickRep::setPageSource(reporting::PageSource *source)
{
    m_pageSource = source;
}

reporting::PageSource *TQuickRep::pageSource() const
{
    return static_cast<reporting::PageSource *>(m_pageSource.data());
}
