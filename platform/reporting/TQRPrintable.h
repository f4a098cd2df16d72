#pragma once

#include "Graphics.h"
#include "TQRBand.h"
#include "TQRFrame.h"
#include "TQRSize.h"

#include <QObject>
#include <QRectF>

#include <memory>

namespace reporting {
struct BandPrint;
}

// What stands on a band and prints with it: a text, and whatever else a report shows. Owned by
// its window; Parent names the band it stands on (not its QObject parent): setting it moves the
// element between bands, and destroying the element takes it off its band.
//
// Its place and size are kept as paper distance in Size (tenths of a millimetre, relative to the
// band's corner). Left, Top, Width and Height are the same in screen pixels at the report's
// pixels per inch: one pixel is 254 / ppi tenths of a millimetre.
//
// A kind of element says how it prints in print(); the page builder calls it each time the band
// prints, and it is registered with the others in ReportClasses.cpp so descriptions can name it.
//
// A preview makes two elements per layout row, hundreds of thousands of them: an element keeps
// in itself only what every element has (band, place, tag) and what its kind needs for each
// one; what elements rarely have or change (Frame, Size, a font of their own, a colour other
// than the default) waits in one block made on first need.
class TQRPrintable : public QObject {
    Q_OBJECT
    Q_PROPERTY(TQRBand *Parent READ band WRITE setBand)
    Q_PROPERTY(TQRFrame *Frame READ frame)
    Q_PROPERTY(TQRSize *Size READ size)
    Q_PROPERTY(int Left READ left WRITE setLeft)
    Q_PROPERTY(int Top READ top WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)

public:
    ~TQRPrintable() override;

    TQRBand *band() const { return m_band; }
    // Moves the element onto `band` (nullptr takes it off). Ownership stays with the window.
    void setBand(TQRBand *band);

    // Frame and Size are made on first use (a preview makes hundreds of thousands of elements
    // that never touch them); the element keeps their plain values until then. Owned by the
    // element.
    TQRFrame *frame() const;
    // The frame when something has asked for it, else nullptr: an element nobody gave a frame
    // draws no lines.
    const TQRFrame *frameIfMade() const { return m_parts ? m_parts->frame : nullptr; }
    TQRSize *size() const;
    // What Size holds (tenths of a millimetre, relative to the band's corner), without making it.
    QRectF placeTenths() const;

    int left() const;
    void setLeft(int pixels);
    int top() const;
    void setTop(int pixels);
    int width() const;
    void setWidth(int pixels);
    int height() const;
    void setHeight(int pixels);

    // A number the program that placed the element keeps with it, such as the key of the row it
    // was made for; the built page carries it with the element's box (ElementBox::tag). 0 unless
    // set; not printed.
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

    // The report's pixels per inch through the band, or the screen's while it has none.
    double pixelsPerInch() const;

    // Draws the element for one printing of its band onto the band's painter (paper units) and
    // returns the box it drew in, in paper units from the sheet's corner: the page keeps it so
    // that a caller can find the element on the page.
    virtual QRectF print(reporting::BandPrint &band) const = 0;

protected:
    // A new element is 10 by 10 pixels at the screen's pixels per inch.
    explicit TQRPrintable(QObject *owner);

    // Called after the element came onto a band (not when it leaves one), for what depends on
    // the band's report: its font, its auto size.
    virtual void placedOnBand() {}

    // What an element rarely has or changes. The objects are the element's children.
    struct Parts {
        TQRFrame *frame = nullptr;
        TQRSize *size = nullptr;
        // A text's own font.
        TFont *font = nullptr;
        Graphics::TColor color = DefaultColor;
    };
    static constexpr Graphics::TColor DefaultColor = Graphics::clWhite;
    // Made on first call.
    Parts &parts() const;
    const Parts *partsIfMade() const { return m_parts.get(); }

private:
    friend class TQRBand;
    void setLeftTenths(double tenths);
    void setTopTenths(double tenths);
    void setWidthTenths(double tenths);
    void setHeightTenths(double tenths);

    // Cleared by the band when it goes first.
    TQRBand *m_band = nullptr;
    mutable std::unique_ptr<Parts> m_parts;
    // Left, top, width and height in tenths while Size is not made.
    QRectF m_place;
    qint64 m_tag = 0;
    // Where the element stands in its band's list; kept by the band.
    qint32 m_bandSlot = -1;
    // A kind of element keeps its own small settings in the four bytes after this one.
};
