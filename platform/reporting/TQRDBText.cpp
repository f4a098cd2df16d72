#include "TQRDBText.h"

#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TextMeasureCache_p.h"
#include "TField.h"

TQRDBText::TQRDBText(QObject *owner) : QObject(owner)
{
    const double ppi = pixelsPerInch();
    m_place.setWidth(reporting::pixelsToTenths(10, ppi));
    m_place.setHeight(reporting::pixelsToTenths(10, ppi));
}

TFont *TQRDBText::ownFont() const
{
    if (!m_font) {
        auto *self = const_cast<TQRDBText *>(this);
        m_font = new TFont(self);
        // The own font starts as what the element showed: its report's font while it follows
        // it, else a copy of a new report's font, so setting one of its properties (say Size)
        // changes only that property.
        if (m_band && m_band->report()) {
            m_font->assign(*m_band->report()->font());
        } else {
            m_font->setName(QStringLiteral("Arial"));
            m_font->setHeight(-13);
        }
        connect(m_font, &TFont::changed, self, [self] {
            self->m_parentFont = false;
            self->applyAutoSize();
        });
    }
    return m_font;
}

TQRFrame *TQRDBText::frame() const
{
    if (!m_frame) {
        m_frame = new TQRFrame(const_cast<TQRDBText *>(this));
    }
    return m_frame;
}

TQRSize *TQRDBText::size() const
{
    if (!m_size) {
        m_size = new TQRSize(const_cast<TQRDBText *>(this));
        m_size->setLeft(m_place.left());
        m_size->setTop(m_place.top());
        m_size->setWidth(m_place.width());
        m_size->setHeight(m_place.height());
    }
    return m_size;
}

QRectF TQRDBText::placeTenths() const
{
    return m_size ? m_size->rect() : m_place;
}

void TQRDBText::setLeftTenths(double tenths)
{
    if (m_size) {
        m_size->setLeft(tenths);
    } else {
        m_place.moveLeft(tenths);
    }
}

void TQRDBText::setTopTenths(double tenths)
{
    if (m_size) {
        m_size->setTop(tenths);
    } else {
        m_place.moveTop(tenths);
    }
}

void TQRDBText::setWidthTenths(double tenths)
{
    if (m_size) {
        m_size->setWidth(tenths);
    } else {
        m_place.setWidth(tenths);
    }
}

void TQRDBText::setHeightTenths(double tenths)
{
    if (m_size) {
        m_size->setHeight(tenths);
    } else {
        m_place.setHeight(tenths);
    }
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
    if (m_parentFont && m_font && m_band->report()) {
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
    if (!on) {
        // Made now, from what the element printed until now.
        ownFont();
    }
    m_parentFont = on;
    if (on && m_font && m_band && m_band->report()) {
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
    return *ownFont();
}

double TQRDBText::pixelsPerInch() const
{
    return m_band ? m_band->pixelsPerInch() : TQuickRep::screenPixelsPerInch();
}

int TQRDBText::left() const
{
    return reporting::tenthsToWholePixels(placeTenths().left(), pixelsPerInch());
}

void TQRDBText::setLeft(int pixels)
{
    setLeftTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::top() const
{
    return reporting::tenthsToWholePixels(placeTenths().top(), pixelsPerInch());
}

void TQRDBText::setTop(int pixels)
{
    setTopTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::width() const
{
    return reporting::tenthsToWholePixels(placeTenths().width(), pixelsPerInch());
}

void TQRDBText::setWidth(int pixels)
{
    setWidthTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRDBText::height() const
{
    return reporting::tenthsToWholePixels(placeTenths().height(), pixelsPerInch());
}

void TQRDBText::setHeight(int pixels)
{
    setHeightTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

QString TQRDBText::printedText() const
{
    if (!m_dataSet || m_dataField.isEmpty() || !m_dataSet->active()) {
        return {};
    }
    const TField *field = m_dataSet->findField(m_dataField);
    return field ? field->displayText() : QString();
}

QString TQRDBText::printedStart(bool *whole) const
{
    *whole = true;
    if (!m_dataSet || m_dataField.isEmpty() || !m_dataSet->active()) {
        return {};
    }
    const TField *field = m_dataSet->findField(m_dataField);
    return field ? field->displayStart(whole) : QString();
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
