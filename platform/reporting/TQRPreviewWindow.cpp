/*
 * Shows a finished report document one page at a time, with zooming, paging, printing and saving
 * as PDF. Page changes go through showPage() and zoom changes through setZoom(), and both end in
 * updateControls(), which brings labels and tools in line with the state. With a page source
 * attached, moved elements go to the source, the document is rebuilt from it, and
 * replaceDocument() swaps it in without losing the reader's place. Change signals from the source
 * only start a short timer, whereas a move made here rebuilds directly.
 */
#include "TQRPreviewWindow.h"

#include "Exception.h"
#include "PageSource.h"
#include "PreviewCanvas.h"
#include "ReportOutput.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A factor, not an amount added: from 100 % two steps in give 125 % and then 156.25 %, and the
// same steps out lead back.
constexpr double ZoomStep = 1.25;
constexpr double MinimumZoom = 0.1;
constexpr double MaximumZoom = 8.0;

// "Print (Ctrl+P)": the action's name without the dots that say a dialog follows, and the
// key in the system's own notation.
QString toolTipWithShortcut(QString text, const QKeySequence &shortcut)
{
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    if (shortcut.isEmpty()) {
        return text;
    }
    return QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText));
}

} // namespace

// The actions must exist before the first showPage() at the end, because updateControls() looks
// them up by name and uses them without a null check.
TQRPreviewWindow::TQRPreviewWindow(reporting::ReportDocument document, QWidget *parent)
    : QMainWindow(parent),
      m_document(std::move(document)),
      m_canvas(new PreviewCanvas),
      m_scroll(new QScrollArea(this)),
      m_pageLabel(new QLabel(this)),
      m_zoomLabel(new QLabel(this)),
      m_statusLabel(new QLabel(this)), m_savedLabel(new QLabel(this))
{
    // The window deletes itself once closed, so whoever opened it must not use a plain pointer to
    // it after closed() has been emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(m_document.title.isEmpty() ? tr("Print preview") : tr("Print preview - %1").arg(m_document.title));

    // The canvas was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The desk around the page is the same grey wherever the page does not reach.
    QPalette desk = m_scroll->palette();
    desk.setColor(QPalette::Dark, PreviewCanvas::DeskColor);
    m_scroll->setPalette(desk);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Resizes and wheel turns over the desk reach the viewport, not this window, so eventFilter()
    // has to watch it.
    m_scroll->viewport()->installEventFilter(this);
    setCentralWidget(m_scroll);
    // Negative steps zoom out: 2 multiplies the zoom by 1.5625, -1 divides it by 1.25. Zooming by
    // hand also ends a fit mode.
    connect(m_canvas, &PreviewCanvas::zoomStep, this, [this](int steps) {
        setZoom(m_zoom * std::pow(ZoomStep, steps), FitMode::None);
    });

    QToolBar *tools = addToolBar(tr("Preview"));
    tools->setObjectName(QStringLiteral("previewTools"));
    tools->setMovable(false);
    tools->addAction(addTool(QStringLiteral("fitPage"), tr("Fit page"), QKeySequence(Qt::CTRL | Qt::Key_1),
                             &TQRPreviewWindow::fitPage));
    tools->addAction(addTool(QStringLiteral("fitWidth"), tr("Fit width"), QKeySequence(Qt::CTRL | Qt::Key_2),
                             &TQRPreviewWindow::fitWidth));
    tools->addAction(addTool(QStringLiteral("actualSize"), tr("100 %"), QKeySequence(Qt::CTRL | Qt::Key_0),
                             &TQRPreviewWindow::actualSize));
    tools->addAction(addTool(QStringLiteral("zoomIn"), tr("Zoom in"), QKeySequence::ZoomIn, &TQRPreviewWindow::zoomIn));
    tools->addAction(addTool(QStringLiteral("zoomOut"), tr("Zoom out"), QKeySequence::ZoomOut, &TQRPreviewWindow::zoomOut));
    m_zoomLabel->setObjectName(QStringLiteral("zoomLevel"));
    // The tools are words without frames, so plain words beside them read as one more tool:
    // the zoom is shown as a value in a sunken field, as tall as the tools and centred with them.
    m_zoomLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_zoomLabel->setAutoFillBackground(true);
    m_zoomLabel->setBackgroundRole(QPalette::Base);
    m_zoomLabel->setToolTip(tr("Zoom"));
    m_zoomLabel->setAccessibleName(tr("Zoom"));
    // As wide as the widest zoom, so that the tools after it do not move while zooming.
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    // The widest text is that of MaximumZoom, "800 %", with the two spaces on either side that pad
    // it.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(
        QStringLiteral("  %1  ").arg(tr("%1 %").arg(QLocale().toString(int(MaximumZoom * 100))))));
    // Needs the zoomOut tool to be on the bar already, since its button gives the height.
    if (QWidget *zoomOutTool = tools->widgetForAction(action(QStringLiteral("zoomOut")))) {
        m_zoomLabel->setFixedHeight(zoomOutTool->sizeHint().height());
    }
    tools->addWidget(m_zoomLabel);
    tools->addSeparator();
    tools->addAction(addTool(QStringLiteral("firstPage"), tr("First page"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                             &TQRPreviewWindow::firstPage));
    tools->addAction(addTool(QStringLiteral("priorPage"), tr("Prior page"), QKeySequence(Qt::Key_PageUp),
                             &TQRPreviewWindow::priorPage));
    tools->addWidget(m_pageLabel);
    tools->addAction(addTool(QStringLiteral("nextPage"), tr("Next page"), QKeySequence(Qt::Key_PageDown),
                             &TQRPreviewWindow::nextPage));
    tools->addAction(addTool(QStringLiteral("lastPage"), tr("Last page"), QKeySequence(Qt::CTRL | Qt::Key_End),
                             &TQRPreviewWindow::lastPage));
    tools->addSeparator();
    tools->addAction(addTool(QStringLiteral("print"), tr("Print..."), QKeySequence::Print, &TQRPreviewWindow::print));
    tools->addAction(addTool(QStringLiteral("savePdf"), tr("Save as PDF..."), QKeySequence::Save, &TQRPreviewWindow::saveAsPdf));
    // Only while the window follows a source whose elements can be moved.
    QAction *undo = new QAction(tr("Undo move"), this);
    undo->setObjectName(QStringLiteral("undoMove"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, this, [this] { undoMove(); });
    // The action has no button, so adding it to the window is what makes its shortcut work.
    addAction(undo);

    tools->addSeparator();
    QAction *closing = new QAction(tr("Close"), this);
    closing->setObjectName(QStringLiteral("close"));
    closing->setShortcut(QKeySequence(Qt::Key_Escape));
    closing->setToolTip(toolTipWithShortcut(closing->text(), closing->shortcut()));
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
    tools->addAction(closing);
    // Tool bars keep their buttons out of the tab chain; a user without a mouse needs them in
    // it (Tab from the page, Space to press), while a click still leaves the focus on the page.
    for (QAction *tool : tools->actions()) {
        // Separators and the two labels are on the bar as well; the cast passes over them.
        if (auto *button = qobject_cast<QToolButton *>(tools->widgetForAction(tool))) {
            button->setFocusPolicy(Qt::TabFocus);
        }
    }

    m_statusLabel->setObjectName(QStringLiteral("statusText"));
    m_statusLabel->setTextFormat(Qt::PlainText); // field names are the user's text, not markup
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_statusLabel, 1);
    m_savedLabel->setObjectName(QStringLiteral("savedText"));
    m_savedLabel->setTextFormat(Qt::PlainText);
    m_savedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(m_savedLabel);
    statusBar()->setSizeGripEnabled(false);
    // Hidden until one of its two labels has text; updateStatusBar() then shows it.
    statusBar()->hide();

    // Changes come in bursts (a post re-reads, the watch looks again): one rebuild for them all.
    m_rebuildSoon = new QTimer(this);
    // Starting the timer while it runs begins the 50 ms again, so the rebuild comes 50 ms after
    // the last change of a burst.
    m_rebuildSoon->setSingleShot(true);
    m_rebuildSoon->setInterval(50);
    connect(m_rebuildSoon, &QTimer::timeout, this, &TQRPreviewWindow::rebuildPage);
    connect(m_canvas, &PreviewCanvas::dragMoved, this, &TQRPreviewWindow::dragMoved);
    // The offset counts from where the element stands now: place 100 dragged by 15 asks for 115.
    // The sum is made in 64 bits so that it cannot overflow an int. Without a move, the page is
    // still rebuilt if a rebuild was waiting for the drag to end, or if the element was dragged
    // but no longer has a place.
    connect(m_canvas, &PreviewCanvas::dragFinished, this, [this](qint64 tag, int offset) {
        const std::optional<int> place = m_source ? m_source->elementPlace(tag) : std::nullopt;
        if (offset != 0 && place) {
            moveElement(tag, qint64(*place) + offset);
        } else if (m_rebuildSoon->isActive() || offset != 0) {
            rebuildPage();
        }
    });
    // Steps are added to the place the source reports at that moment; an element without a place
    // is left alone.
    connect(m_canvas, &PreviewCanvas::nudged, this, [this](qint64 tag, int steps) {
        if (const std::optional<int> place = m_source ? m_source->elementPlace(tag) : std::nullopt) {
            moveElement(tag, qint64(*place) + steps);
        }
    });

    showPage(0);
    // A sensible size for a window that is not maximized; the usual host maximizes it.
    resize(900, 1000);
}

TQRPreviewWindow::~TQRPreviewWindow() = default;

// Makes an action that serves both as a tool and as a window-wide shortcut. The name is the key by
// which action() finds it again, so it must match the strings used in updateControls().
QAction *TQRPreviewWindow::addTool(const QString &name, const QString &text, const QKeySequence &shortcut,
                                   void (TQRPreviewWindow::*slot)())
{
    auto *created = new QAction(text, this);
    created->setObjectName(name);
    if (!shortcut.isEmpty()) {
        created->setShortcut(shortcut);
    }
    created->setToolTip(toolTipWithShortcut(text, shortcut));
    connect(created, &QAction::triggered, this, slot);
    addAction(created);
    return created;
}

// Gives null for an unknown name. Only the window's own children are searched, so an action of the
// same name deeper inside, say in the canvas, is not picked up.
QAction *TQRPreviewWindow::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// An empty result means that the user cancelled; saveAsPdf() relies on that.
QString TQRPreviewWindow::Dialogs::chooseSaveFile(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, TQRPreviewWindow::tr("Save as PDF"), suggested,
                                        TQRPreviewWindow::tr("PDF files (*.pdf)"));
}

// The dialog writes the user's choices straight into `printer`. The range offered starts at page 1
// and has at least one page, even for a count of 0.
bool TQRPreviewWindow::Dialogs::choosePrinter(QPrinter &printer, QWidget *parent, int pageCount)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void TQRPreviewWindow::Dialogs::showError(QWidget *parent, const QString &message)
{
    QMessageBox::warning(parent, TQRPreviewWindow::tr("Print preview"), message);
}

// Null brings the standard dialogs back. Only the pointer is kept, so the object must stay alive
// as long as the window may ask for a dialog.
void TQRPreviewWindow::setDialogs(Dialogs *dialogs)
{
    m_dialogs = dialogs;
}

TQRPreviewWindow::Dialogs &TQRPreviewWindow::dialogs() const
{
    // One standard object is shared by all windows and made on first use.
    static Dialogs standard;
    return m_dialogs ? *m_dialogs : standard;
}

QString TQRPreviewWindow::pageLabelText() const
{
    if (pageCount() == 0) {
        return tr("No pages");
    }
    // m_current counts from 0, so index 2 of five pages reads "Page 3 of 5".
    return tr("Page %1 of %2").arg(m_current + 1).arg(pageCount());
}

QString TQRPreviewWindow::zoomText() const
{
    // Whole percents: the steps are a quarter apart, and a fitted zoom needs no more.
    return tr("%1 %").arg(QLocale().toString(qRound(m_zoom * 100)));
}

QString TQRPreviewWindow::statusText() const
{
    return m_statusLabel->text();
}

void TQRPreviewWindow::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
    m_statusLabel->setToolTip(text); // the whole line, where the window is too narrow for it
    updateStatusBar();
}

QString TQRPreviewWindow::savedText() const
{
    return m_savedLabel->text();
}

// Has to follow a change to either label, as the bar shows while at least one of them has text.
void TQRPreviewWindow::updateStatusBar()
{
    statusBar()->setVisible(!m_statusLabel->text().isEmpty() || !m_savedLabel->text().isEmpty());
}

double TQRPreviewWindow::screenPixelsPerMm() const
{
    // 25.4 mm make an inch, so a screen of 96 logical dots per inch gives about 3.78 pixels per
    // millimetre.
    return logicalDpiX() / 25.4;
}

// All zoom changes end here. The limits are applied first, so zooming in from 800 % stays at 800 %
// instead of reaching 1000 %. `fit` says whether later resizes may change the zoom again; None
// keeps it fixed.
void TQRPreviewWindow::setZoom(double zoom, FitMode fit)
{
    m_zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    m_fit = fit;
    m_canvas->setPixelsPerMm(screenPixelsPerMm() * m_zoom);
    updateControls();
}

// Works out the zoom for the fit mode already in m_fit and does nothing when that is None. At 96
// dots per inch an A4 page is about 794 by 1123 pixels, so room of 900 by 1000 gives 1.13 by width
// and 0.89 by height; fitting the page takes the smaller.
void TQRPreviewWindow::applyFit()
{
    // One pixel of slack: the canvas rounds the page up to whole pixels.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PreviewCanvas::Margin + 1, 2 * PreviewCanvas::Margin + 1);
    // A document without a paper size is fitted as A4, which also avoids dividing by zero below.
    const QSizeF paper = m_document.paperMm.isEmpty() ? QSizeF(210, 297) : m_document.paperMm;
    // A viewport smaller than the margins leaves no room to fit into; the zoom stays until a
    // resize gives some.
    if (room.width() <= 0 || room.height() <= 0) {
        return;
    }
    const double perMm = screenPixelsPerMm();
    const double byWidth = room.width() / (paper.width() * perMm);
    const double byHeight = room.height() / (paper.height() * perMm);
    if (m_fit == FitMode::Page) {
        setZoom(std::min(byWidth, byHeight), FitMode::Page);
    } else if (m_fit == FitMode::Width) {
        // Leave room for the vertical scroll bar the taller page will need.
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        setZoom((room.width() - bar) / (paper.width() * perMm), FitMode::Width);
    }
}

void TQRPreviewWindow::fitPage()
{
    // Set before applyFit(), which reads it. The mode also stays when there is no room yet, so the
    // next resize applies it.
    m_fit = FitMode::Page;
    applyFit();
}

void TQRPreviewWindow::fitWidth()
{
    m_fit = FitMode::Width;
    applyFit();
}

void TQRPreviewWindow::actualSize()
{
    // A zoom of 1 draws a millimetre of paper as a millimetre at the screen's logical resolution.
    setZoom(1.0, FitMode::None);
}

void TQRPreviewWindow::zoomIn()
{
    setZoom(m_zoom * ZoomStep, FitMode::None);
}

void TQRPreviewWindow::zoomOut()
{
    setZoom(m_zoom / ZoomStep, FitMode::None);
}

void TQRPreviewWindow::setZoomFactor(double zoom)
{
    setZoom(zoom, FitMode::None);
}

// Takes any index and brings it into range, so stepping before the first page or past the last one
// shows that page again. A document without pages gets an empty page on its paper. The view
// returns to the top, unlike in replaceDocument(), which keeps the scroll position.
void TQRPreviewWindow::showPage(int index)
{
    if (pageCount() == 0) {
        m_current = 0;
        m_canvas->setPage(reporting::Page(), m_document.paperMm);
    } else {
        m_current = std::clamp(index, 0, pageCount() - 1);
        m_canvas->setPage(m_document.pages[m_current], m_document.paperMm);
    }
    showElementsOf(m_current);
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

void TQRPreviewWindow::firstPage()
{
    showPage(0);
}

void TQRPreviewWindow::priorPage()
{
    showPage(m_current - 1);
}

void TQRPreviewWindow::nextPage()
{
    showPage(m_current + 1);
}

void TQRPreviewWindow::lastPage()
{
    // Without pages this passes -1, which showPage() does not use in that case.
    showPage(pageCount() - 1);
}

void TQRPreviewWindow::updateControls()
{
    m_pageLabel->setText(QStringLiteral("  %1  ").arg(pageLabelText()));
    m_zoomLabel->setText(zoomText());
    // With three pages and the last one shown, the first and prior tools are on, the next and last
    // ones off.
    const bool many = pageCount() > 1;
    action(QStringLiteral("firstPage"))->setEnabled(many && m_current > 0);
    action(QStringLiteral("priorPage"))->setEnabled(many && m_current > 0);
    action(QStringLiteral("nextPage"))->setEnabled(many && m_current < pageCount() - 1);
    action(QStringLiteral("lastPage"))->setEnabled(many && m_current < pageCount() - 1);
    action(QStringLiteral("print"))->setEnabled(pageCount() > 0);
    // Comparing exactly is enough because setZoom() clamps to these very values.
    action(QStringLiteral("zoomIn"))->setEnabled(m_zoom < MaximumZoom);
    action(QStringLiteral("zoomOut"))->setEnabled(m_zoom > MinimumZoom);
}

void TQRPreviewWindow::print()
{
    if (pageCount() == 0) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Set up from the document before the dialog opens, so that what the user chooses there comes
    // last.
    reporting::configurePrinter(printer, m_document);
    if (!dialogs().choosePrinter(printer, this, pageCount())) {
        return;
    }
    try {
        reporting::printDocument(m_document, printer);
    } catch (const Exception &error) {
        dialogs().showError(this, error.message());
    }
}

// Saves to a file the user picks, then leaves its full path in the status bar. The suggested name
// is the document's title, or "report" without one; if the system names no documents folder, the
// bare file name is suggested.
void TQRPreviewWindow::saveAsPdf()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = (m_document.title.isEmpty() ? tr("report") : m_document.title) + QStringLiteral(".pdf");
    const QString fileName = dialogs().chooseSaveFile(this, folder.isEmpty() ? name : folder + u'/' + name);
    if (fileName.isEmpty()) {
        return;
    }
    // The path as the user's system writes it, whole: where to look for the file afterwards.
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    try {
        reporting::savePdf(m_document, fileName);
    } catch (const Exception &error) {
        // Also in the status bar, where an earlier save's line would otherwise still stand.
        m_savedLabel->setText(error.message());
        m_savedLabel->setToolTip(error.message());
        updateStatusBar();
        dialogs().showError(this, error.message());
        return;
    }
    m_savedLabel->setText(tr("Saved as %1").arg(shown));
    m_savedLabel->setToolTip(m_savedLabel->text());
    updateStatusBar();
}

void TQRPreviewWindow::closeEvent(QCloseEvent *event)
{
    // The base class runs first because it settles whether the close is accepted. Deletion comes
    // after this handler returns, so the window still exists while closed() is being handled.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}

bool TQRPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While a fit mode is on, the zoom follows the viewport's size. The event is passed on, so the
    // scroll area still handles the resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != FitMode::None) {
        applyFit();
    }
    // Ctrl + wheel over the desk around the page zooms too, as it does over the page.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers().testFlag(Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
            // One zoom step per wheel event, however large its delta; only the direction counts.
            // Returning true keeps the scroll area from scrolling as well.
            setZoom(m_zoom * std::pow(ZoomStep, wheel->angleDelta().y() > 0 ? 1 : -1), FitMode::None);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TQRPreviewWindow::showElementsOf(int page)
{
    // A page for which the document has no boxes gets an empty list, as does the page shown for an
    // empty document.
    m_canvas->setElements(page < m_document.elementBoxes.size() ? m_document.elementBoxes[page]
                                                                 : QList<reporting::ElementBox>(),
                          m_document.pixelsPerInch);
}

void TQRPreviewWindow::followSource(reporting::PageSource *source)
{
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (source) {
        connect(source, &reporting::PageSource::changed, m_rebuildSoon, qOverload<>(&QTimer::start));
        // The source is looked up when a name is asked for, not captured here, so the namer
        // follows later changes of m_source.
        m_canvas->setElementNamer([this](qint64 tag) { return m_source ? m_source->elementName(tag) : QString(); });
        // Describes the document already on show; nothing is rebuilt just because a source is
        // attached.
        m_pageStatus = source->pageStatus(m_document);
    }
    updateSourceStatus();
    showElementsOf(m_current);
}

// Derives what can be moved or undone, and the status line, from the source's current answer. An
// empty refusal means that moving is allowed. Moves and undo rely on the flag set here on the
// canvas, so this must run again when the answer may have changed.
void TQRPreviewWindow::updateSourceStatus()
{
    const QString refusal = m_source ? m_source->moveRefusal() : QString();
    m_canvas->setElementsMovable(m_source && refusal.isEmpty());
    action(QStringLiteral("undoMove"))->setEnabled(m_source && refusal.isEmpty() && !m_moves.isEmpty());
    // Without a source the status line is left as it is, including a text given through
    // setStatusText().
    if (!m_source) {
        return;
    }
    QStringList parts;
    if (!m_pageStatus.isEmpty()) {
        parts.append(m_pageStatus);
    }
    if (!refusal.isEmpty()) {
        parts.append(tr("Elements cannot be moved: %1.").arg(refusal));
    }
    if (!m_moveStatus.isEmpty()) {
        parts.append(m_moveStatus);
    }
    setStatusText(parts.join(tr("; ")));
}

// Swaps in a new document while the reader's page, zoom and scroll position stay. If the fifth
// page was on show and the new document has three, the third is shown.
void TQRPreviewWindow::replaceDocument(reporting::ReportDocument document)
{
    QScrollBar *across = m_scroll->horizontalScrollBar();
    QScrollBar *down = m_scroll->verticalScrollBar();
    // Read before the canvas gets its new page, which may change the scroll range and with it
    // these values.
    const int x = across->value();
    const int y = down->value();
    m_document = std::move(document);
    m_current = pageCount() == 0 ? 0 : std::clamp(m_current, 0, pageCount() - 1);
    m_canvas->setPage(pageCount() == 0 ? reporting::Page() : m_document.pages[m_current], m_document.paperMm);
    showElementsOf(m_current);
    across->setValue(x);
    down->setValue(y);
    updateControls();
}

void TQRPreviewWindow::rebuildPage()
{
    // This rebuild covers whatever change the timer was waiting to handle.
    m_rebuildSoon->stop();
    if (!m_source) {
        return;
    }
    // Not under a dragged element: the page follows once it is let go. Nor while a build shows
    // its progress (a modal window): the page follows once that build is over.
    if (m_canvas->dragging() || QApplication::activeModalWidget()) {
        // Tries again every 50 ms until the drag has ended and no modal window is open.
        m_rebuildSoon->start();
        return;
    }
    try {
        reporting::ReportDocument document = m_source->rebuild();
        // The status has to be taken before the next line moves the document away.
        m_pageStatus = m_source->pageStatus(document);
        replaceDocument(std::move(document));
    } catch (const Exception &error) {
        // The page as last built stays; the line says why it is not the table's.
        m_pageStatus = error.message();
    }
    // Reached after a failure too, so the error text appears in the status line.
    updateSourceStatus();
}

// Labels a dragged element with the place it would get if let go now, as the source would round
// it. The label is empty for an element the source does not know.
void TQRPreviewWindow::dragMoved(qint64 tag, int offset)
{
    const std::optional<int> place = m_source ? m_source->elementPlace(tag) : std::nullopt;
    m_canvas->setDragLabel(place ? m_source->placeText(m_source->nearestPlace(qint64(*place) + offset)) : QString());
}

// Asks the source to put an element at `place`, notes the move for undo and rebuilds the page.
// Gives false when there is no source, moving is refused, the element is unknown or the source
// raises an error; true otherwise, even if the element ends up where it was.
bool TQRPreviewWindow::moveElement(qint64 tag, qint64 place)
{
    if (!m_source || !m_canvas->elementsMovable()) {
        return false;
    }
    const std::optional<int> from = m_source->elementPlace(tag);
    if (!from) {
        return false;
    }
    try {
        const int to = m_source->moveElement(tag, place);
        // The source returns the place it really used, which may differ from the one asked for.
        // From 100, a request for 115 that lands on 112 is kept as 100 to 112; one that lands on
        // 100 is not kept, so undo has no empty steps.
        if (to != *from) {
            m_moves.append(Move{tag, *from, to});
        }
        m_moveStatus.clear();
    } catch (const Exception &error) {
        m_moveStatus = error.message();
        // The status line is updated before the dialog, so the reason is already there while the
        // message is open.
        updateSourceStatus();
        dialogs().showError(this, error.message());
        return false;
    }
    // At once, so that the next key moves from where this one left the element.
    rebuildPage();
    return true;
}

// Takes back the latest recorded move; calling it again goes one move further back.
bool TQRPreviewWindow::undoMove()
{
    if (m_moves.isEmpty() || !m_source || !m_canvas->elementsMovable()) {
        return false;
    }
    const Move last = m_moves.last();
    try {
        // Goes to the source directly, since moveElement() of this window would record the undo as
        // a new move.
        m_source->moveElement(last.tag, last.from);
        // Dropped only after the source has accepted the move, so an undo that fails can be tried
        // again.
        m_moves.removeLast();
        m_moveStatus.clear();
    } catch (const Exception &error) {
        m_moveStatus = error.message();
        updateSourceStatus();
        dialogs().showError(this, error.message());
        return false;
    }
    // Also refreshes the undo action, which goes off once the last move is taken back.
    rebuildPage();
    return true;
}
