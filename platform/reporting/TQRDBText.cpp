#include "TQRDBText.h"

#include "ReportFonts.h"
#include "ReportGeometry.h"
#include "TField.h"

TQRDBText::TQRDBText(QObject *owner)
    : QObject(owner), m_frame(new TQRFrame(this)), m_size(new TQRSize(this)), m_font(new TFont(this))
{
    // The own font starts as a copy of a new report's font, so setting one of its properties
    // (say Size) changes only that property of what the element showed before.
    m_font->setName(QStringLiteral("Arial"));
    m_font->setHeight(-13);
    connect(m_font, &TFont::changed, this, [this] {
        m_parentFont = false;
        applyAutoSize();
    });
    const double ppi = pixelsPerInch();
    m_size->setWidth(reporting::pixelsToTenths(10, ppi));
    m_size->setHeight(reporting::pixelsToTenths(10, ppi));
}

TQRDBText::~TQRDBText()
{
    if (m_band) {
        m_band->detachElement(this);
    }
}

void TQRDBText::setBand(TQRBand *band)
{
    if (band == m_band) {
        return;
    }
    if (m_band) {
        m_band->detachElement(this);
    }
    m_band = band;
    if (!m_band) {
        return;
    }
    m_band->attachElement(this);
    if (m_parentFont && m_band->report()) {
        const QSignalBlocker quiet(m_font);
        m_font->assign(*m_band->report()->font());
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
    m_parentFont = on;
    if (on && m_band && m_band->report()) {
        const QSignalBlocker quiet(m_font);
        m_font->assign(*m_band->report()->font());
    }
    applyAutoSize();
}

const TFont &TQRDBText::effectiveFont() const
{
    if (m_parentFont && m_band && m_band->report()) {
        return *m_band->report()->font();
    }
    return *m_font;
}

double TQRDBText::pixelsPerInch() const
{
    return m_band ? m_band->pixelsPerInch() : TQuickRep::screenPixelsPerInch();
}

int TQRDBText::left() const
{
    return reporting::tenthsToWholePixels(m_size->left(), pixelsPerInch());
}

void TQRDBText::setLeft(int pixels)
{
    m_size->setLeft(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::top() const
{
    return reporting::tenthsToWholePixels(m_size->top(), pixelsPerInch());
}

void TQRDBText::setTop(int pixels)
{
    m_size->setTop(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::width() const
{
    return reporting::tenthsToWholePixels(m_size->width(), pixelsPerInch());
}

void TQRDBText::setWidth(int pixels)
{
    m_size->setWidth(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::height() const
{
    return reporting::tenthsToWholePixels(m_size->height(), pixelsPerInch());
}

void TQRDBText::setHeight(int pixels)
{
    m_size->setHeight(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

QString TQRDBText::printedText() const
{
    if (!m_dataSet || m_dataField.isEmpty() || !m_dataSet->active()) {
        return {};
    }
    const TField *field = m_dataSet->findField(m_dataField);
    return field ? field->displayText() : QString();
}

void TQRDBText::applyAutoSize()
{
    // Auto size works on the design surface, which an element only has on a band.
    if (!m_autoSize || !m_band || m_dataField.isEmpty() || m_loading) {
        return;
    }
    const TFont &font = effectiveFont();
    const double em = reporting::pointsToPaperUnits(font.pointSizeF());
    QSizeF extent;
    if (const TQuickRep *report = m_band->report()) {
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
