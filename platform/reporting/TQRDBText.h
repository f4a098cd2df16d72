#pragma once

#include "Graphics.h"
#include "TDataSet.h"
#include "TQRPrintable.h"

#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>

// A text element that prints one field of a data set's current row. Its band, place and size
// are those of every element (see TQRPrintable).
//
// While the element is being set up its text is its field name; with AutoSize on, standing on a
// band makes it as wide as that text and at least one line of its font plus one pixel tall.
// When printed, it shows the field's display text and an auto-sized element fits that text.
class TQRDBText : public TQRPrintable {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(TQRDBText::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool AlignToBand READ alignToBand WRITE setAlignToBand)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool AutoStretch READ autoStretch WRITE setAutoStretch)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(Graphics::TColor Color READ color WRITE setColor)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(TFont *Font READ ownFont)
    // True while the element prints in its report's font; setting any Font property ends it.
    Q_PROPERTY(bool ParentFont READ parentFont WRITE setParentFont)

public:
    enum Alignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(Alignment)

    Q_INVOKABLE explicit TQRDBText(QObject *owner = nullptr);

    TDataSet *dataSet() const { return m_dataSet; }
    // Borrowed.
    void setDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &name);
    Alignment alignment() const { return Alignment(m_alignment); }
    void setAlignment(Alignment alignment) { m_alignment = quint8(alignment); }
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on) { m_alignToBand = on; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool autoStretch() const { return m_autoStretch; }
    void setAutoStretch(bool on) { m_autoStretch = on; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    Graphics::TColor color() const { return partsIfMade() ? partsIfMade()->color : DefaultColor; }
    void setColor(Graphics::TColor color);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // The element's own font object (what a description sets), made on first use as Frame and
    // Size are. Owned by the element.
    TFont *ownFont() const;
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool on);
    // The font it prints in: its report's while ParentFont is on, else its own.
    const TFont &effectiveFont() const;

    // A description stores the size auto size gave the element when it was designed; while one
    // is being applied (between these two calls, made by the description reader) the stored
    // size stands and auto size waits for later changes.
    Q_INVOKABLE void beginLoading() { m_loading = true; }
    Q_INVOKABLE void loaded() { m_loading = false; }

    // What the element prints now: the display text of the field of its data set named by
    // DataField (case-insensitive) at the current row; empty when there is no data set, no
    // field of that name, or the data set is closed.
    QString printedText() const;
    // The same, but of a long text the row holds only the start of, that start (at least some
    // thousands of characters) with `whole` set false.
    QString printedStart(bool *whole) const;

    // The field's text in the element's font, alignment and colours; an auto-sized element's
    // box is its one line of text.
    QRectF print(reporting::BandPrint &band) const override;

protected:
    void placedOnBand() override;

private:
    void applyAutoSize();

    // Packed into the bytes the base leaves after its own: with the data set and the field
    // name an element is 120 bytes, which the heap hands out as 128.
    quint8 m_alignment : 2 = taLeftJustify;
    bool m_alignToBand : 1 = false;
    bool m_autoSize : 1 = true;
    bool m_autoStretch : 1 = false;
    bool m_wordWrap : 1 = true;
    bool m_transparent : 1 = false;
    bool m_parentFont : 1 = true;
    bool m_loading : 1 = false;
    QPointer<TDataSet> m_dataSet;
    QString m_dataField;
};
