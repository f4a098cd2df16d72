#include "TQRBand.h"

#include "ReportGeometry.h"
#include "TQRPrintable.h"

TQRBand::TQRBand(QObject *owner) : QObject(owner), m_size(new TQRSize(this)), m_frame(new TQRFrame(this))
{
    // A new band spans an A4 page between 10 mm margins and is 40 pixels high at 96 ppi.
    m_size->setWidth(1900);
    m_size->setHeight(reporting::pixelsToTenths(40, TFont::DesignPixelsPerInch));
}

TQRBand::~TQRBand()
{
    // Its elements outlive it off any band.
    for (TQRPrintable *element : std::as_const(m_elements)) {
        if (element) {
            element->m_band = nullptr;
            element->m_bandSlot = -1;
        }
    }
    if (m_report) {
        m_report->detachBand(this);
    }
}

void TQRBand::setReport(TQuickRep *report)
{
    if (report == m_report) {
        return;
    }
    if (m_report) {
        m_report->detachBand(this);
    }
    m_report = report;
    if (m_report) {
        m_report->attachBand(this);
    }
}

double TQRBand::pixelsPerInch() const
{
    return m_report ? m_report->pixelsPerInch() : TQuickRep::screenPixelsPerInch();
}

int TQRBand::width() const
{
    return reporting::tenthsToWholePixels(m_size->width(), pixelsPerInch());
}

void TQRBand::setWidth(int pixels)
{
    m_size->setWidth(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

int TQRBand::height() const
{
    return reporting::tenthsToWholePixels(m_size->height(), pixelsPerInch());
}

void TQRBand::setHeight(int pixels)
{
    m_size->setHeight(reporting::pixelsToTenths(pixels, pixelsPerInch()));
}

const QList<TQRPrintable *> &TQRBand::elements() const
{
    if (m_gaps > 0) {
        m_elements.removeAll(nullptr);
        for (qsizetype i = 0; i < m_elements.size(); ++i) {
            m_elements[i]->m_bandSlot = qint32(i);
        }
        m_gaps = 0;
    }
    return m_elements;
}

void TQRBand::attachElement(TQRPrintable *element)
{
    // TQRPrintable::setBand detaches from the old band first and ignores the same band, so an
    // element is never here twice.
    element->m_bandSlot = qint32(m_elements.size());
    m_elements.append(element);
}

void TQRBand::detachElement(TQRPrintable *element)
{
    const qsizetype slot = element->m_bandSlot;
    if (slot >= 0 && slot < m_elements.size() && m_elements[slot] == element) {
        m_elements[slot] = nullptr;
        ++m_gaps;
    }
    element->m_bandSlot = -1;
}
