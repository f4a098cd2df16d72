#include "TQRPrintable.h"

#include "ReportGeometry.h"
#include "TQuickRep.h"

TQRPrintable::TQRPrintable(QObject *owner) : QObject(owner)
{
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
    if (m_band) {
        m_band->detachElement(this);
    }
    m_band = band;
    if (!m_band) {
        return;
    }
    m_band->attachElement(this);
    placedOnBand();
}

TQRFrame *TQRPrintable::frame() const
{
    if (!m_frame) {
        m_frame = new TQRFrame(const_cast<TQRPrintable *>(this));
    }
    return m_frame;
}

TQRSize *TQRPrintable::size() const
{
    if (!m_size) {
        m_size = new TQRSize(const_cast<TQRPrintable *>(this));
        m_size->setLeft(m_place.left());
        m_size->setTop(m_place.top());
        m_size->setWidth(m_place.width());
        m_size->setHeight(m_place.height());
    }
    return m_size;
}

QRectF TQRPrintable::placeTenths() const
{
    return m_size ? m_size->rect() : m_place;
}

void TQRPrintable::setLeftTenths(double tenths)
{
    if (m_size) {
        m_size->setLeft(tenths);
    } else {
        m_place.moveLeft(tenths);
    }
}

void TQRPrintable::setTopTenths(double tenths)
{
    if (m_size) {
        m_size->setTop(tenths);
    } else {
        m_place.moveTop(tenths);
    }
}

void TQRPrintable::setWidthTenths(double tenths)
{
    if (m_size) {
        m_size->setWidth(tenths);
    } else {
        m_place.setWidth(tenths);
    }
}

void TQRPrintable::setHeightTenths(double tenths)
{
    if (m_size) {
        m_size->setHeight(tenths);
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
