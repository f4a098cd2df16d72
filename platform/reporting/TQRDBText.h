#pragma once

#include "Graphics.h"
#include "TDataSet.h"
#include "TQRBand.h"
#include "TQRFrame.h"
#include "TQRSize.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

// A text element that prints one field of a data set's current row. Owned by its window;
// Parent names the band it stands on (not its QObject parent): setting it moves the element
// between bands, and destroying the element takes it off its band.
//
// Its place and size are kept as paper distance in Size (tenths of a millimetre, relative to the
// band's corner). Left, Top, Width and Height are the same in screen pixels at the report's
// pixels per inch: one pixel is 254 / ppi tenths of a millimetre.
//
// While the element is being set up its text is its field name; with AutoSize on, standing on a
// band makes it as wide as that text and at least one line of its font plus one pixel tall.
// When printed, it shows the field's display text and an auto-sized element fits that text.
class TQRDBText : public QObject {
    Q_OBJECT
    Q_PROPERTY(TQRBand *Parent READ band WRITE setBand)
    Q_PROPERTY(TDataSet *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(TQRDBText::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool AlignToBand READ alignToBand WRITE setAlignToBand)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool AutoStretch READ autoStretch WRITE setAutoStretch)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(Graphics::TColor Color READ color WRITE setColor)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(TQRFrame *Frame READ frame)
    Q_PROPERTY(TFont *Font READ ownFont)
    // True while the element prints in its report's font; setting any Font property ends it.
    Q_PROPERTY(bool ParentFont READ parentFont WRITE setParentFont)
    Q_PROPERTY(TQRSize *Size READ size)
    Q_PROPERTY(int Left READ left WRITE setLeft)
    Q_PROPERTY(int Top READ top WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)

public:
    enum Alignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(Alignment)

    Q_INVOKABLE explicit TQRDBText(QObject *owner = nullptr);
    ~TQRDBText() override;

    TQRBand *band() const { return m_band; }
    // Moves the element onto `band` (nullptr takes it off). Ownership stays with the window.
    void setBand(TQRBand *band);
    TDataSet *dataSet() const { return m_dataSet; }
    // Borrowed.
    void setDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &name);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment) { m_alignment = alignment; }
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on) { m_alignToBand = on; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool autoStretch() const { return m_autoStretch; }
    void setAutoStretch(bool on) { m_autoStretch = on; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    Graphics::TColor color() const { return m_color; }
    void setColor(Graphics::TColor color) { m_color = color; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // Frame, Size and the own font are made on first use (a preview makes hundreds of
    // thousands of elements that never touch them); the element keeps their plain values until
    // then. Owned by the element.
    TQRFrame *frame() const;
    // The frame when something has asked for it, else nullptr: an element nobody gave a frame
    // draws no lines.
    const TQRFrame *frameIfMade() const { return m_frame; }
    TQRSize *size() const;
    // What Size holds (tenths of a millimetre, relative to the band's corner), without making it.
    QRectF placeTenths() const;

    // The element's own font object (what a description sets).
    TFont *ownFont() const;
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool on);
    // The font it prints in: its report's while ParentFont is on, else its own.
    const TFont &effectiveFont() const;

    int left() const;
    void setLeft(int pixels);
    int top() const;
    void setTop(int pixels);
    int width() const;
    void setWidth(int pixels);
    int height() const;
    void setHeight(int pixels);

    // A description stores the size auto size gave the element when it was designed; while one
    // is being applied (between these two calls, made by the description reader) the stored
    // size stands and auto size waits for later changes.
    Q_INVOKABLE void beginLoading() { m_loading = true; }
    Q_INVOKABLE void loaded() { m_loading = false; }

    // The report's pixels per inch through the band, or the screen's while it has none.
    double pixelsPerInch() const;

    // What the element prints now: the display text of the field of its data set named by
    // DataField (case-insensitive) at the current row; empty when there is no data set, no
    // field of that name, or the data set is closed.
    QString printedText() const;
    // The same, but of a long text the row holds only the start of, that start (at least some
    // thousands of characters) with `whole` set false.
    QString printedStart(bool *whole) const;

private:
    friend class TQRBand;
    void applyAutoSize();
    void setLeftTenths(double tenths);
    void setTopTenths(double tenths);
    void setWidthTenths(double tenths);
    void setHeightTenths(double tenths);

    QPointer<TQRBand> m_band;
    QPointer<TDataSet> m_dataSet;
    QString m_dataField;
    Alignment m_alignment = taLeftJustify;
    bool m_alignToBand = false;
    bool m_autoSize = true;
    bool m_autoStretch = false;
    bool m_wordWrap = true;
    Graphics::TColor m_color = Graphics::clWhite;
    bool m_transparent = false;
    mutable TQRFrame *m_frame = nullptr;
    mutable TQRSize *m_size = nullptr;
    mutable TFont *m_font = nullptr;
    // Left, top, width and height in tenths while Size is not made.
    QRectF m_place;
    bool m_parentFont = true;
    bool m_loading = false;
    // Where the element stands in its band's list; kept by the band.
    qsizetype m_bandSlot = -1;
};
