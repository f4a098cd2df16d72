#pragma once

#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

// The report's paper: size, orientation, margins and columns. Distances are in tenths of a
// millimetre and describe the sheet upright (Width across, Length down); landscape turns it.
class TQRPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Columns READ columns WRITE setColumns)
    Q_PROPERTY(TQRPage::Orientation Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(TQRPage::PaperSize PaperSize READ paperSize WRITE setPaperSize)
    Q_PROPERTY(double BottomMargin READ bottomMargin WRITE setBottomMargin)
    Q_PROPERTY(double Length READ length WRITE setLength)
    Q_PROPERTY(double TopMargin READ topMargin WRITE setTopMargin)
    Q_PROPERTY(double Width READ width WRITE setWidth)
    Q_PROPERTY(double LeftMargin READ leftMargin WRITE setLeftMargin)
    Q_PROPERTY(double RightMargin READ rightMargin WRITE setRightMargin)
    Q_PROPERTY(double ColumnSpace READ columnSpace WRITE setColumnSpace)
    // BottomMargin, Length, TopMargin, Width, LeftMargin, RightMargin, ColumnSpace: the order
    // in which a description stores them.
    Q_PROPERTY(QList<double> Values READ values WRITE setValues)

public:
    enum Orientation { poPortrait, poLandscape };
    Q_ENUM(Orientation)

    enum PaperSize {
        Default,
        Letter,
        LetterSmall,
        Tabloid,
        Ledger,
        Legal,
        Statement,
        Executive,
        A3,
        A4,
        A4Small,
        A5,
        B4,
        B5,
        Folio,
        Quarto,
        qr10X14,
        qr11X17,
        Note,
        Env9,
        Env10,
        Env11,
        Env12,
        Env14,
        CSheet,
        DSheet,
        ESheet,
        Custom,
    };
    Q_ENUM(PaperSize)

    static constexpr int ValueCount = 7;

    Q_INVOKABLE explicit TQRPage(QObject *owner = nullptr);

    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    PaperSize paperSize() const { return m_paperSize; }
    // A named paper takes that paper's width and length; Default and Custom change no distance
    // (the page keeps the width and length it has).
    void setPaperSize(PaperSize paper);

    double bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(double tenths) { m_bottomMargin = tenths; }
    double length() const { return m_length; }
    void setLength(double tenths) { m_length = tenths; }
    double topMargin() const { return m_topMargin; }
    void setTopMargin(double tenths) { m_topMargin = tenths; }
    double width() const { return m_width; }
    void setWidth(double tenths) { m_width = tenths; }
    double leftMargin() const { return m_leftMargin; }
    void setLeftMargin(double tenths) { m_leftMargin = tenths; }
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double tenths) { m_rightMargin = tenths; }
    double columnSpace() const { return m_columnSpace; }
    void setColumnSpace(double tenths) { m_columnSpace = tenths; }

    QList<double> values() const;
    // Sets the first values.size() distances in stored order; raises EComponentError for more
    // than seven or for a negative distance, leaving the page unchanged.
    void setValues(const QList<double> &values);

    // The sheet for a printer or PDF writer: the named paper, or for Default and Custom a size
    // of the page's own width by length in millimetres. Always upright; see pageOrientation().
    QPageSize pageSize() const;
    QPageLayout::Orientation pageOrientation() const;
    // The sheet as printed (turned for landscape), in tenths of a millimetre.
    QSizeF paperTenths() const;

    // The Qt paper for a named paper; QPageSize::Custom for Default and Custom.
    static QPageSize::PageSizeId pageSizeId(PaperSize paper);

private:
    int m_columns = 1;
    Orientation m_orientation = poPortrait;
    PaperSize m_paperSize = A4;
    double m_bottomMargin = 100;
    double m_length = 2970;
    double m_topMargin = 100;
    double m_width = 2100;
    double m_leftMargin = 100;
    double m_rightMargin = 100;
    double m_columnSpace = 0;
};
