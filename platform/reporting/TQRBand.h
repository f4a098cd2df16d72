#pragma once

#include "Graphics.h"
#include "TQRFrame.h"
#include "TQRSize.h"
#include "TQuickRep.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TQRPrintable;

// A horizontal strip of a report printed as a whole: the title once, a detail band per row, and
// so on. Owned by its window; Parent names the report it belongs to (not its QObject parent).
// Size holds the band's paper height and width in tenths of a millimetre; Width and Height are
// the same in screen pixels at the report's pixels per inch.
class TQRBand : public QObject {
    Q_OBJECT
    Q_PROPERTY(TQuickRep *Parent READ report WRITE setReport)
    Q_PROPERTY(TQRBand::BandType BandType READ bandType WRITE setBandType)
    Q_PROPERTY(TQRSize *Size READ size)
    Q_PROPERTY(TQRFrame *Frame READ frame)
    Q_PROPERTY(Graphics::TColor Color READ color WRITE setColor)
    Q_PROPERTY(bool ForceNewPage READ forceNewPage WRITE setForceNewPage)
    Q_PROPERTY(bool ForceNewColumn MEMBER m_forceNewColumn)
    Q_PROPERTY(bool AlignToBottom MEMBER m_alignToBottom)
    // The band's place on the design surface (screen pixels); not printed.
    Q_PROPERTY(int Left MEMBER m_left)
    Q_PROPERTY(int Top MEMBER m_top)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)

public:
    enum BandType {
        rbTitle,
        rbPageHeader,
        rbDetail,
        rbPageFooter,
        rbSummary,
        rbGroupHeader,
        rbGroupFooter,
        rbSubDetail,
        rbColumnHeader,
        rbOverlay,
        rbChild,
    };
    Q_ENUM(BandType)

    Q_INVOKABLE explicit TQRBand(QObject *owner = nullptr);
    ~TQRBand() override;

    TQuickRep *report() const { return m_report; }
    // Attaches the band to a report (nullptr detaches it). Ownership stays with the window.
    void setReport(TQuickRep *report);
    BandType bandType() const { return m_bandType; }
    void setBandType(BandType type) { m_bandType = type; }
    TQRSize *size() const { return m_size; }
    TQRFrame *frame() const { return m_frame; }
    Graphics::TColor color() const { return m_color; }
    void setColor(Graphics::TColor color) { m_color = color; }
    bool forceNewPage() const { return m_forceNewPage; }
    void setForceNewPage(bool on) { m_forceNewPage = on; }

    int width() const;
    void setWidth(int pixels);
    int height() const;
    void setHeight(int pixels);

    // The report's pixels per inch, or the screen's while the band has no report.
    double pixelsPerInch() const;

    // The elements standing on this band, in the order they came. Not owned.
    const QList<TQRPrintable *> &elements() const;

private:
    friend class TQRPrintable;
    // Constant time each: a preview attaches and later destroys hundreds of thousands of
    // elements. The element remembers its slot; leaving empties the slot and the list closes
    // its gaps in one pass the next time it is read.
    void attachElement(TQRPrintable *element);
    void detachElement(TQRPrintable *element);

    QPointer<TQuickRep> m_report;
    BandType m_bandType = rbTitle;
    TQRSize *m_size;
    TQRFrame *m_frame;
    Graphics::TColor m_color = Graphics::clWhite;
    bool m_forceNewPage = false;
    bool m_forceNewColumn = false;
    bool m_alignToBottom = false;
    int m_left = 0;
    int m_top = 0;
    // In attach order; a slot is nullptr after its element left until the next compaction.
    mutable QList<TQRPrintable *> m_elements;
    mutable qsizetype m_gaps = 0;
};
