/*
 * Maps a report's paper choice to Qt's page sizes and keeps the sheet's distances in tenths of a
 * millimetre. Choosing a named paper overwrites the stored width and length; Default and Custom
 * leave them as the size that counts. pageSize() and paperTenths() both go through pageSizeId(),
 * so the sheet given to a printer and the size used for layout follow the same choice.
 */
#include "TQRPage.h"

#include <QCoreApplication>

#include "Exception.h"

#include <cmath>

TQRPage::TQRPage(QObject *owner) : QObject(owner)
{
}

QPageSize::PageSizeId TQRPage::pageSizeId(PaperSize paper)
{
    switch (paper) {
    case Letter:
    case LetterSmall:
        return QPageSize::Letter;
    case Tabloid:
    case qr11X17:
        return QPageSize::Tabloid;
    case Ledger:
        return QPageSize::Ledger;
    case Legal:
        return QPageSize::Legal;
    case Statement:
        return QPageSize::Statement;
    case Executive:
        return QPageSize::ExecutiveStandard;
    case A3:
        return QPageSize::A3;
    case A4:
    case A4Small:
        return QPageSize::A4;
    case A5:
        return QPageSize::A5;
    case B4:
        return QPageSize::JisB4;
    case B5:
        return QPageSize::JisB5;
    case Folio:
        return QPageSize::FanFoldGermanLegal;
    case Quarto:
        return QPageSize::Quarto;
    case qr10X14:
        return QPageSize::Imperial10x14;
    case Note:
        return QPageSize::Note;
    case Env9:
        return QPageSize::Envelope9;
    case Env10:
        return QPageSize::Envelope10;
    case Env11:
        return QPageSize::Envelope11;
    case Env12:
        return QPageSize::Envelope12;
    case Env14:
        return QPageSize::Envelope14;
    case CSheet:
        return QPageSize::AnsiC;
    case DSheet:
        return QPageSize::AnsiD;
    case ESheet:
        return QPageSize::AnsiE;
    case Default:
    case Custom:
        break;
    }
    // Custom tells the callers that Qt has no fixed size for this choice, so they keep to m_width
    // and m_length.
    return QPageSize::Custom;
}

void TQRPage::setPaperSize(PaperSize paper)
{
    m_paperSize = paper;
    const QPageSize::PageSizeId id = pageSizeId(paper);
    if (id == QPageSize::Custom) {
        return;
    }
    const QSizeF millimetres = QPageSize::size(id, QPageSize::Millimeter);
    // Letter's 215.9 by 279.4 mm becomes 2159 by 2794; rounding drops any fraction of a tenth.
    m_width = std::round(millimetres.width() * 10.0);
    m_length = std::round(millimetres.height() * 10.0);
}

// The order must stay that of the targets in setValues(), so that a list read here can be set
// back.
QList<double> TQRPage::values() const
{
    return {m_bottomMargin, m_length, m_topMargin, m_width, m_leftMargin, m_rightMargin, m_columnSpace};
}

void TQRPage::setValues(const QList<double> &values)
{
    if (values.size() > ValueCount) {
        throw EComponentError(
            QCoreApplication::translate("TQRPage",
                                        "The page takes at most %1 values (BottomMargin, Length, TopMargin, Width, "
                                        "LeftMargin, RightMargin, ColumnSpace), not %2.")
                .arg(ValueCount)
                .arg(values.size()));
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The negated comparison also refuses NaN, for which >= is false. The whole list is
        // checked before the first distance is stored.
        if (!(values[i] >= 0)) {
            throw EComponentError(
                QCoreApplication::translate("TQRPage", "Page value %1 is %2; a page distance cannot be negative.")
                    .arg(i + 1)
                    .arg(values[i]));
        }
    }
    // A shorter list changes only its leading targets: {50, 2000} sets the bottom margin and the
    // length and leaves the rest.
    double *const targets[ValueCount] = {&m_bottomMargin, &m_length,      &m_topMargin,  &m_width,
                                         &m_leftMargin,   &m_rightMargin, &m_columnSpace};
    for (qsizetype i = 0; i < values.size(); ++i) {
        *targets[i] = values[i];
    }
}

QPageSize TQRPage::pageSize() const
{
    const QPageSize::PageSizeId id = pageSizeId(m_paperSize);
    if (id != QPageSize::Custom) {
        return QPageSize(id);
    }
    // ExactMatch keeps Qt from taking a standard paper that is merely close to this size.
    return QPageSize(QSizeF(m_width / 10.0, m_length / 10.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout::Orientation TQRPage::pageOrientation() const
{
    return m_orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QSizeF TQRPage::paperTenths() const
{
    // A named paper prints on that paper whatever the stored distances say.
    QSizeF upright(m_width, m_length);
    if (pageSizeId(m_paperSize) != QPageSize::Custom) {
        upright = QPageSize::size(pageSizeId(m_paperSize), QPageSize::Millimeter) * 10.0;
    }
    // Upright A4, 2100 by 2970, comes out as 2970 by 2100 in landscape.
    return m_orientation == poLandscape ? upright.transposed() : upright;
}
