#pragma once

#include "Graphics.h"
#include "TCollection.h"
#include "TDataSet.h"
#include "TQRFrame.h"
#include "TQRFunction.h"
#include "TQRPage.h"
#include "TQRPrinterSettings.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class TQRBand;

namespace reporting {
class BuildProgress;
class PageSource;
class PreviewHost;
class TextMeasureCache;
}

// A report template: paper, font, bands and their elements, owned by its window like any
// component. Bands attach themselves through their Parent property; the report only lists them.
//
// The template knows nothing of building or windows: reporting::buildReport() turns it into a
// ReportDocument (vector recordings of the pages) without any window, and Preview() hands it to
// the preview host that was lent to it.
class TQuickRep : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(TFont *Font READ font)
    Q_PROPERTY(TQRFrame *Frame READ frame)
    Q_PROPERTY(TCollection *Functions READ functions)
    Q_PROPERTY(TQuickRep::Options Options READ options WRITE setOptions)
    Q_PROPERTY(TQRPage *Page READ page)
    Q_PROPERTY(TQRPrinterSettings *PrinterSettings READ printerSettings)
    Q_PROPERTY(bool PrintIfEmpty READ printIfEmpty WRITE setPrintIfEmpty)
    Q_PROPERTY(bool SnapToGrid MEMBER m_snapToGrid)
    Q_PROPERTY(TQuickRep::Units Units MEMBER m_units)
    Q_PROPERTY(int Zoom MEMBER m_zoom)
    Q_PROPERTY(QString ReportTitle READ reportTitle WRITE setReportTitle)
    // The report's place on its window's design surface, in screen pixels. Not printed.
    Q_PROPERTY(int Left MEMBER m_left)
    Q_PROPERTY(int Top MEMBER m_top)
    Q_PROPERTY(int Width MEMBER m_width)
    Q_PROPERTY(int Height MEMBER m_height)

public:
    enum Option { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    enum Units { MM, Inches, Pixels, Characters, Native };
    Q_ENUM(Units)

    Q_INVOKABLE explicit TQuickRep(QObject *owner = nullptr);
    ~TQuickRep() override;

    // The data set whose rows the detail bands print, one band per row; borrowed. Without one
    // the report prints its other bands once when PrintIfEmpty is on, and nothing otherwise.
    TDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    TFont *font() const { return m_font; }
    TQRFrame *frame() const { return m_frame; }
    TCollection *functions() const { return m_functions; }
    TOwnedCollection<TQRFunction> *functionList() const { return m_functions; }
    Options options() const { return m_options; }
    void setOptions(Options options) { m_options = options; }
    TQRPage *page() const { return m_page; }
    TQRPrinterSettings *printerSettings() const { return m_printerSettings; }
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    Units units() const { return m_units; }
    int zoom() const { return m_zoom; }
    QString reportTitle() const { return m_reportTitle; }
    void setReportTitle(const QString &title) { m_reportTitle = title; }

    // Screen pixels per inch for the pixel properties of bands and elements: the primary
    // screen's logical resolution unless set here (0 goes back to the screen's).
    double pixelsPerInch() const;
    void setPixelsPerInch(double pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }
    // The screen's logical resolution, 96 without a screen.
    static double screenPixelsPerInch();

    // The bands attached to this report, in the order they were attached. Not owned.
    const QList<TQRBand *> &bands() const { return m_bands; }

    // Hands the report to its preview host, which builds the pages and shows them (the usual
    // host: a maximized window, not modal) and returns when the user has closed them or the
    // application is ending. Raises EComponentError naming the report when no host was lent.
    Q_INVOKABLE void Preview();

    // A line for the preview window's status bar, such as why something is missing from the
    // pages; empty for none. Kept for every preview until changed.
    QString previewStatus() const { return m_previewStatus; }
    void setPreviewStatus(const QString &text) { m_previewStatus = text; }
    // Where Preview() builds, shows and waits; borrowed. The window owning the report lends the
    // usual one (EventLoopPreviewHost); nullptr leaves the report unable to preview.
    void setPreviewHost(reporting::PreviewHost *host) { m_previewHost = host; }
    reporting::PreviewHost *previewHost() const { return m_previewHost; }
    // What builds the report's page again when the program's data changes and moves its
    // elements, for the preview to follow and to place by eye; borrowed, and forgotten when it is
    // destroyed. nullptr (the default): the preview shows the page as built, and previewStatus().
    void setPageSource(reporting::PageSource *source);
    reporting::PageSource *pageSource() const;
    // Told how the next builds come along and asked whether to go on (a window with a bar that
    // Esc stops); borrowed. nullptr (the default): builds run to their end unwatched. A preview
    // whose build is stopped shows nothing; previewStopped() says so afterwards.
    void setBuildProgress(reporting::BuildProgress *progress) { m_buildProgress = progress; }
    reporting::BuildProgress *buildProgress() const { return m_buildProgress; }
    bool previewStopped() const { return m_previewStopped; }
    void setPreviewStopped(bool stopped) { m_previewStopped = stopped; }

    // Field names measured in a font for auto size, shared by the report's elements: a preview
    // places many elements showing the same few field names.
    // Internal to the report engine (TextMeasureCache_p.h).
    reporting::TextMeasureCache &textMeasures() const { return *m_textMeasures; }

private:
    friend class TQRBand;
    void attachBand(TQRBand *band);
    void detachBand(TQRBand *band);

    QPointer<TDataSet> m_dataSet;
    TFont *m_font;
    TQRFrame *m_frame;
    TOwnedCollection<TQRFunction> *m_functions;
    Options m_options = {FirstPageHeader, LastPageFooter};
    TQRPage *m_page;
    TQRPrinterSettings *m_printerSettings;
    bool m_printIfEmpty = true;
    bool m_snapToGrid = true;
    Units m_units = MM;
    int m_zoom = 100;
    QString m_reportTitle;
    int m_left = 0;
    int m_top = 0;
    int m_width = 794;
    int m_height = 1123;
    double m_pixelsPerInch = 0;
    QList<TQRBand *> m_bands;
    reporting::PreviewHost *m_previewHost = nullptr;
    reporting::BuildProgress *m_buildProgress = nullptr;
    bool m_previewStopped = false;
    QPointer<QObject> m_pageSource;
    std::unique_ptr<reporting::TextMeasureCache> m_textMeasures;
    QString m_previewStatus;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TQuickRep::Options)
