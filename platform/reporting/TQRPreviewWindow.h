#pragma once

#include "ReportDocument.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class PreviewCanvas;
class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;

namespace reporting {
class PageSource;
}

// The preview of a built report: one page at a time on a grey desk, with fit page (Ctrl+1), fit
// width (Ctrl+2), 100 % (Ctrl+0), zoom in and out (also Ctrl + wheel), page navigation ("Page n
// of N"), Print (Ctrl+P), Save as PDF (Ctrl+S) and Close (Esc). Every tool's tip names its key,
// and Tab reaches the tools. The zoom shows beside the zoom tools; the status bar says where Save
// as PDF saved. It keeps its own copy of the pages, so it shows what it
// was given however the report changes, unless it follows the page's source (followSource()):
// then it builds the page again in place whenever the source says its data changed, keeping
// zoom, page and scroll, and its elements can be placed by eye: dragged along the page's
// diagonal, moved with the arrow keys (Shift: ten pixels), and the last move undone (Ctrl+Z).
// A top-level window that deletes itself when closed.
class TQRPreviewWindow : public QMainWindow {
    Q_OBJECT

public:
    // The questions the window asks the user. These show Qt's dialogs; a test derives, answers
    // what it is asked and lends its answers with setDialogs().
    class Dialogs {
    public:
        virtual ~Dialogs() = default;
        // A file name to save the PDF under, empty to cancel. Gets a suggested name.
        virtual QString chooseSaveFile(QWidget *parent, const QString &suggested);
        // Lets the user pick the printer and range; false cancels.
        virtual bool choosePrinter(QPrinter &printer, QWidget *parent, int pageCount);
        // Tells the user that something failed.
        virtual void showError(QWidget *parent, const QString &message);
    };

    enum class FitMode { None, Page, Width };

    explicit TQRPreviewWindow(reporting::ReportDocument document, QWidget *parent = nullptr);
    ~TQRPreviewWindow() override;

    // Borrowed: must outlive the window's use of it. nullptr restores Qt's dialogs.
    void setDialogs(Dialogs *dialogs);

    const reporting::ReportDocument &document() const { return m_document; }
    int pageCount() const { return int(m_document.pages.size()); }
    // Counting from 0.
    int currentPage() const { return m_current; }
    // 1.0 is the paper's real size on screen.
    double zoomFactor() const { return m_zoom; }
    FitMode fitMode() const { return m_fit; }
    QString pageLabelText() const;
    // The zoom as the window shows it beside its zoom tools: "125 %", in the user's language.
    QString zoomText() const;
    // A line in the status bar under the page (what the report's host says of the layout); the
    // bar shows only while there is a line in it.
    QString statusText() const;
    void setStatusText(const QString &text);
    // What the last Save as PDF did, at the bar's right, beside the status line: the two
    // never take each other's place.
    QString savedText() const;
    // The window's actions by object name: fitPage, fitWidth, actualSize, zoomIn, zoomOut,
    // firstPage, priorPage, nextPage, lastPage, print, savePdf, close.
    QAction *action(const QString &name) const;
    PreviewCanvas *canvas() const { return m_canvas; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Follows `source` (borrowed, forgotten when destroyed): shows its status line for the page,
    // rebuilds the page when it changes, and lets its elements be moved unless it says why not.
    // The window's document must have been built from it.
    void followSource(reporting::PageSource *source);
    // Shows `document` in place of the one shown: the same page (or the last), zoom and scroll.
    void replaceDocument(reporting::ReportDocument document);
    // Moves the element tagged `tag` to `place` through the source, as a drag or key does,
    // and keeps the move for undo; false (and the reason shown) when it was refused.
    bool moveElement(qint64 tag, qint64 place);
    // Moves back the last move made here; false when there is none or it was refused.
    bool undoMove();

public slots:
    void fitPage();
    void fitWidth();
    void actualSize();
    void zoomIn();
    void zoomOut();
    // 1.0 is the paper's real size; kept within the zoom tools' range.
    void setZoomFactor(double zoom);
    void showPage(int index);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void print();
    void saveAsPdf();
    // Builds the page again from the source now.
    void rebuildPage();

signals:
    // The user closed the window (it is deleted soon after).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addTool(const QString &name, const QString &text, const QKeySequence &shortcut, void (TQRPreviewWindow::*slot)());
    void setZoom(double zoom, FitMode fit);
    void applyFit();
    void updateControls();
    double screenPixelsPerMm() const;
    void showElementsOf(int page);
    void updateSourceStatus();
    void dragMoved(qint64 tag, int offset);

    struct Move {
        qint64 tag;
        int from;
        int to;
    };

    reporting::ReportDocument m_document;
    Dialogs &dialogs() const;

    Dialogs *m_dialogs = nullptr;
    PreviewCanvas *m_canvas;
    QScrollArea *m_scroll;
    QLabel *m_pageLabel;
    QLabel *m_zoomLabel;
    QLabel *m_statusLabel;
    QLabel *m_savedLabel;
    // Shows the status bar while either line has something to say.
    void updateStatusBar();
    int m_current = 0;
    double m_zoom = 1.0;
    FitMode m_fit = FitMode::Page;
    QPointer<reporting::PageSource> m_source;
    QTimer *m_rebuildSoon = nullptr;
    QList<Move> m_moves;
    // What the source says of the page, and of the last move when it was refused.
    QString m_pageStatus;
    QString m_moveStatus;
};
