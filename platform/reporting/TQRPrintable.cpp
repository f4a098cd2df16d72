/*
 * Keeps an element's place in tenths of a millimetre and converts to and from whole pixels on each
 * call, so pixel values follow the band's resolution while the paper distance stays put. The place
 * lives in m_place until size() makes the Size object, which then holds it alone; placeTenths()
 * and the set...Tenths() methods pick whichever is current. Moving between bands goes through
 * setBand(), which keeps both bands' lists in step.
 */
#include "TQRPrintable.h"

#include "ReportGeometry.h"
#include "TQuickRep.h"

TQRPrintable::TQRPrintable(QObject *owner) : QObject(owner)
{
    // No band is set yet, so this is the screen's value: at 96 ppi, 10 pixels become 10 * 254 /
    // 96, about 26.46 tenths.
    const double ppi = pixelsPerInch();
    m_place.setWidth(reporting::pixelsToTenths(10, ppi));
    m_place.setHeight(reporting::pixelsToTenths(10, ppi));
}

TQRPrintable::~TQRPrintable()
{
    if (m_band) {
        m_band->detachElement(this);
    }
}

void TQRPrintable::setBand(TQRBand *band)
{
    if (band == m_band) {
        return;
    }
    // The old band must let go while m_band still names it.
    if (m_band) {
        m_band->detachElement(this);
    }
    m_band = band;
    if (!m_band) {
        return;
    }
    m_band->attachElement(this);
    // Runs last, so an override already sees the new band and its pixels per inch.
    placedOnBand();
}

TQRPrintable::Parts &TQRPrintable::parts() const
{
    if (!m_parts) {
        m_parts = std::make_unique<Parts>();
    }
    return *m_parts;
}

TQRFrame *TQRPrintable::frame() const
{
    Parts &made = parts();
    if (!made.frame) {
        made.frame = new TQRFrame(const_cast<TQRPrintable *>(this));
    }
    return made.frame;
}

TQRSize *TQRPrintable::size() const
{
    Parts &made = parts();
    if (!made.size) {
        made.size = new TQRSize(const_cast<TQRPrintable *>(this));
        // Copies the place gathered so far; from here on m_place is no longer updated and must not
        // be read directly.
        made.size->setLeft(m_place.left());
        made.size->setTop(m_place.top());
        made.size->setWidth(m_place.width());
        made.size->setHeight(m_place.height());
    }
    return made.size;
}

QRectF TQRPrintable::placeTenths() const
{
    const TQRSize *made = m_parts ? m_parts->size : nullptr;
    return made ? made->rect() : m_place;
}

void TQRPrintable::setLeftTenths(double tenths)
{
    if (TQRSize *made = m_parts ? m_parts->size : nullptr) {
        made->setLeft(tenths);
    } else {
        // Moves rather than calling QRectF::setLeft(), which would keep the right edge and change
        // the width.
        m_place.moveLeft(tenths);
    }
}

void TQRPrintable::setTopTenths(double tenths)
{
    if (TQRSize *made = m_parts ? m_parts->size : nullptr) {
        made->setTop(tenths);
    } else {
        m_place.moveTop(tenths);
    }
}

void TQRPrintable::setWidthTenths(double tenths)
{
    if (TQRSize *made = m_parts ? m_parts->size : nullptr) {
        made->setWidth(tenths);
    } else {
        m_place.setWidth(tenths);
    }
}

void TQRPrintable::setHeightTenths(double tenths)
{
    if (TQRSize *made = m_parts ? m_parts->size : nullptr) {
        made->setHeight(tenths);
    } else {
        m_place.setHeight(tenths);
    }
}

double TQRPrintable::pixelsPerInch() const
{
    return m_band ? m_band->pixelsPerInch() : TQuickRep::screenPixelsPerInch();
}

int TQRPrintable::left() const
{
    return reporting::tenthsToWholePixels(placeTenths().left(), pixelsPerInch());
}

void TQRPrintable::setLeft(int pixels)
{
    setLeftTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRPrintable::top() const
{
    return reporting::tenthsToWholePixels(placeTenths().top(), pixelsPerInch());
}

void TQRPrintable::setTop(int pixels)
{
    setTopTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRPrintable::width() const
{
    return reporting::tenthsToWholePixels(placeTenths().width(), pixelsPerInch());
}

void TQRPrintable::setWidth(int pixels)
{
    setWidthTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRPrintable::height() const
{
    return reporting::tenthsToWholePixels(placeTenths().height(), pixelsPerInch());
}

void TQRPrintable::setHeight(int pixels)
{
    setHeightTenths(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}
