/*
 * Drives the report preview through its real window: opening and waiting, page navigation, zoom,
 * saving, printing, keyboard use and element selection on the canvas. Preview() blocks, so most
 * tests that call it install a host that queues a callback into the wait; the callback looks at
 * the window, copies out what the later checks need and closes it. Other tests build the window or
 * the canvas directly and drive it without a host. File, printer and error prompts are answered by
 * small Dialogs subclasses, so that no test stops for a person.
 */
#include "ReportFixture.h"

#include "EventLoopPreviewHost.h"
#include "Exception.h"
#include "PageInspector.h"
#include "PreviewCanvas.h"
#include "TQRPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QSet>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A PDF's text as a reader takes it out, without the page breaks and the last line's end.
QString pdfText(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), fileName,
                                                 QStringLiteral("-")});
    // A pdftotext that cannot start leaves the output empty, and the callers' text comparisons
    // then fail.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).remove(u'\f').trimmed();
}

// Deletes at once what deleteLater() has queued: the null receiver means every object, and the
// event type leaves other posted events in the queue. It is needed because no event loop runs once
// Preview() has returned.
void deletePendingWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows the window the usual way and hands it to the test to answer, then waits as usual.
class AnsweringHost : public reporting::WindowPreviewHost {
public:
    // Runs once for each wait, so a nested preview calls it again. It has to close the window it
    // is given, or the wait does not end; left empty, something else must close the window.
    std::function<void(TQRPreviewWindow &)> whileOpen;
    // These flags start at the opposite of what the tests expect, so a show() that never ran fails
    // the checks; that is why wasModal starts true.
    bool wasMaximized = false;
    bool wasModal = true;
    bool wasVisible = false;
    int shown = 0;

    void show(TQRPreviewWindow &window) override
    {
        ++shown;
        m_standard.show(window);
        // The state is read right after the standard host has shown the window, before any
        // callback can change it. A nested preview overwrites it with that of its own window.
        wasMaximized = window.isMaximized();
        wasModal = window.isModal();
        wasVisible = window.isVisible();
    }

    void wait(TQRPreviewWindow &window) override
    {
        if (whileOpen) {
            // Answered from inside the wait, as the user would be, while events flow.
            QPointer<TQRPreviewWindow> guarded(&window);
            // A zero timer fires only when events are processed, which happens inside
            // m_standard.wait(), so a close() in the callback ends a wait that has already begun.
            // The window is the timer's context: if it is destroyed first, Qt drops the call.
            QTimer::singleShot(0, &window, [this, guarded] {
                if (guarded) {
                    whileOpen(*guarded);
                }
            });
        }
        m_standard.wait(window);
    }

private:
    // Does the real showing and waiting, so the tests exercise the standard behaviour rather than
    // an imitation of it.
    reporting::EventLoopPreviewHost m_standard;
};

// Gives each test a report with one text element, which prints as 甲乙 text, and the answering host
// already installed. A test that wants another host, or none, replaces it before calling
// Preview().
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.addText(u8("内容"), 100, 100);
        fixture.report->setPreviewHost(&host);
    }
    // A closed window exists until its deferred deletion is sent. Sending it here keeps one test's
    // window out of the next test's search through the top-level widgets.
    void TearDown() override { deletePendingWindows(); }

    ReportFixture fixture;
    AnsweringHost host;
};

TEST_F(PreviewTest, OpensMaximizedNotModalAndReturnsWhenClosed)
{
    QPointer<TQRPreviewWindow> seen;
    QStringList shownTexts;
    host.whileOpen = [&](TQRPreviewWindow &window) {
        seen = &window;
        // The strings are copied out now, since the window may no longer be used once Preview()
        // has returned.
        shownTexts = reporting::PageInspector(window.document().pages.value(0)).strings();
        EXPECT_EQ(window.pageLabelText(), QStringLiteral("Page 1 of 1"));
        window.close();
    };
    fixture.report->Preview();

    EXPECT_EQ(host.shown, 1);
    EXPECT_TRUE(host.wasMaximized);
    EXPECT_FALSE(host.wasModal);
    EXPECT_TRUE(host.wasVisible);
    // The list starts empty, so this also proves that the callback ran.
    EXPECT_EQ(shownTexts, QStringList{u8("甲乙 text")});
    deletePendingWindows();
    EXPECT_TRUE(seen.isNull()) << "the closed window deletes itself";
}

TEST_F(PreviewTest, TheStandardHostWaitsUntilTheWindowIsClosed)
{
    // Takes the place of the answering host, so only the timer below closes the window.
    fixture.report->setPreviewHost(&fixture.standardPreviews);
    // Set only by the timer, which needs a running event loop: if Preview() returned without
    // waiting, this would still be false.
    bool closedByTimer = false;
    // Has to be scheduled before Preview(), which does not return until the window is closed.
    QTimer::singleShot(50, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TQRPreviewWindow *>(widget); window && window->isVisible()) {
                EXPECT_TRUE(window->isMaximized());
                closedByTimer = window->close();
            }
        }
    });
    fixture.report->Preview();
    EXPECT_TRUE(closedByTimer) << "Preview returned before its window was closed";
}

TEST_F(PreviewTest, WithoutAHostThePreviewIsRefusedNamingTheReportAndShowsNothing)
{
    // The object's name is what the expected message begins with.
    fixture.report->setObjectName(QStringLiteral("QuickRep1"));
    fixture.report->setPreviewHost(nullptr);
    try {
        fixture.report->Preview();
        FAIL() << "a report without a preview host previewed";
    } catch (const EComponentError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("QuickRep1: the report has no preview host to show its pages."));
    }
    EXPECT_EQ(host.shown, 0);
    // The count above belongs to a host that is no longer installed. The search through the
    // top-level widgets also finds a window that was made but not shown.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<TQRPreviewWindow *>(widget), nullptr) << "a preview window was made";
    }
}

TEST_F(PreviewTest, AnOpenPreviewKeepsItsPagesThroughChangesAndANestedPreview)
{
    QStringList firstBefore;
    QStringList firstAfter;
    QStringList second;
    int depth = 0;
    // Runs for both windows. At depth 1 it calls Preview() again, whose own wait runs this at
    // depth 2; that call closes the inner window, the inner Preview() returns, and the outer call
    // goes on to read its own pages a second time.
    host.whileOpen = [&](TQRPreviewWindow &window) {
        ++depth;
        if (depth == 1) {
            firstBefore = reporting::PageInspector(window.document().pages.value(0)).strings();
            // Change the report while this preview is open, and preview it again.
            fixture.addText(QStringLiteral("com"), 10, 10);
            fixture.report->Preview();
            // The same window is read again after the report has changed and been laid out anew;
            // pages shared with the report would now show the added element.
            firstAfter = reporting::PageInspector(window.document().pages.value(0)).strings();
            const QImage shown = window.grab().toImage();
            EXPECT_FALSE(shown.isNull());
            // Set REPORTING_LOOK_DIR to look at the window as the user sees it.
            if (const QString folder = qEnvironmentVariable("REPORTING_LOOK_DIR"); !folder.isEmpty()) {
                shown.save(folder + QStringLiteral("/preview-window.png"));
            }
        } else {
            second = reporting::PageInspector(window.document().pages.value(0)).strings();
        }
        window.close();
    };
    fixture.report->Preview();
    EXPECT_EQ(firstBefore, QStringList{u8("甲乙 text")});
    EXPECT_EQ(firstAfter, firstBefore);
    // The added element prints as 42, and only in the document built after it was added.
    EXPECT_EQ(second, (QStringList{u8("甲乙 text"), QStringLiteral("42")}));
}

TEST_F(PreviewTest, ZoomAndPageNavigation)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < 9; ++i) {
        rows.push_back({QStringLiteral("row"), i, i, QStringLiteral("content %1").arg(i), true});
    }
    ReportFixture many(rows);
    auto *detail = new TQRBand(&many.window);
    detail->setReport(many.report);
    detail->setBandType(TQRBand::rbDetail);
    detail->setHeight(400); // 106 mm: two a page, one under the title band
    many.addText(u8("内容"), 0, 0, detail);
    many.report->setDataSet(many.table);

    TQRPreviewWindow window(reporting::buildReport(*many.report));
    // The window lives on the stack, so it must not delete itself when it is closed.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(800, 900);
    window.show();
    // The first page holds one detail band under the title and each later page two: 1 + 2 + 2 + 2
    // + 2 makes the 9 rows on 5 pages.
    ASSERT_EQ(window.pageCount(), 5);
    EXPECT_EQ(window.pageLabelText(), QStringLiteral("Page 1 of 5"));
    EXPECT_FALSE(window.action(QStringLiteral("priorPage"))->isEnabled());

    struct Step {
        const char *action;
        // Counted from 0, while the label counts from 1: index 4 is "Page 5 of 5".
        int page;
    };
    // Each step starts from the page the last one left. The repeated nextPage at index 4 and the
    // priorPage at index 0 check that the ends hold and do not wrap round.
    for (const Step step : {Step{"nextPage", 1}, Step{"nextPage", 2}, Step{"lastPage", 4}, Step{"nextPage", 4},
                            Step{"priorPage", 3}, Step{"firstPage", 0}, Step{"priorPage", 0}}) {
        window.action(QString::fromLatin1(step.action))->trigger();
        EXPECT_EQ(window.currentPage(), step.page) << step.action;
    }
    window.lastPage();
    EXPECT_EQ(window.pageLabelText(), QStringLiteral("Page 5 of 5"));

    window.actualSize();
    EXPECT_DOUBLE_EQ(window.zoomFactor(), 1.0);
    // A4 is 210 mm wide and an inch is 25.4 mm, so at 96 dpi the page is 210 * 96 / 25.4, about
    // 793.7 pixels. The tolerance of one pixel allows for rounding.
    EXPECT_NEAR(window.canvas()->pageRect().width(), 210 * window.logicalDpiX() / 25.4, 1.0);
    window.zoomIn();
    EXPECT_GT(window.zoomFactor(), 1.0);
    // One step out only undoes the step in above; the second takes the zoom below 1.
    window.zoomOut();
    window.zoomOut();
    EXPECT_LT(window.zoomFactor(), 1.0);

    // Ctrl + wheel zooms; a plain wheel does not.
    const double before = window.zoomFactor();
    const QPointF middle = window.canvas()->rect().center();
    // An angle delta of 120 is one notch of an ordinary wheel. The two events differ only in the
    // modifier, so only the Ctrl key can account for a different result.
    QWheelEvent plain(middle, window.canvas()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.canvas(), &plain);
    EXPECT_DOUBLE_EQ(window.zoomFactor(), before);
    QWheelEvent withControl(middle, window.canvas()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                            Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.canvas(), &withControl);
    EXPECT_GT(window.zoomFactor(), before);

    // Fitting the page shows all of it in the window's view; fitting the width is wider.
    window.fitPage();
    const QSize view = window.centralWidget()->size();
    EXPECT_LE(window.canvas()->pageRect().height(), view.height());
    EXPECT_LE(window.canvas()->pageRect().width(), view.width());
    const double pageZoom = window.zoomFactor();
    window.fitWidth();
    // The window is wider for its height than a portrait A4 page (210 by 297), so the height
    // limits the page fit and fitting the width must enlarge the page.
    EXPECT_GT(window.zoomFactor(), pageZoom);
    EXPECT_LE(window.canvas()->pageRect().width(), view.width());
}

// The zoom beside the zoom tools follows every way of zooming, fitted ones included.
TEST_F(PreviewTest, TheZoomLevelIsShownAfterEveryZoom)
{
    TQRPreviewWindow window(reporting::buildReport(*fixture.report));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(800, 900);
    window.show();
    const auto *shown = window.findChild<QLabel *>(QStringLiteral("zoomLevel"));
    ASSERT_NE(shown, nullptr);
    // sendEvent() delivers the event before it returns, so the label can be read straight after a
    // step.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        const QPointF middle = window.canvas()->rect().center();
        QWheelEvent event(middle, window.canvas()->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.canvas(), &event);
    };
    struct Step {
        const char *what;
        std::function<void()> zoom;
        const char *text;
    };
    // Makes a step to be run later. The name is copied because the parameter is gone by then; the
    // window is captured by reference.
    const auto tool = [&](const char *name) { return [&, name] { window.action(QString::fromLatin1(name))->trigger(); }; };
    // The order matters, as each step zooms from the level the last one left. A step is a factor
    // of 1.25 and the label rounds: 100, 125, 156.25 shown as 156, 195.31 shown as 195. Going out
    // from 100 gives 80 and then 64.
    const Step steps[] = {
        {"actual size", tool("actualSize"), "100 %"},
        {"zoom in", tool("zoomIn"), "125 %"},
        {"zoom in again", tool("zoomIn"), "156 %"},
        {"Ctrl + wheel up", [&] { wheel(Qt::ControlModifier, 120); }, "195 %"},
        {"a plain wheel", [&] { wheel(Qt::NoModifier, -120); }, "195 %"},
        {"Ctrl + wheel down", [&] { wheel(Qt::ControlModifier, -120); }, "156 %"},
        {"actual size again", tool("actualSize"), "100 %"},
        {"zoom out", tool("zoomOut"), "80 %"},
        {"zoom out again", tool("zoomOut"), "64 %"},
    };
    for (const Step &step : steps) {
        step.zoom();
        EXPECT_EQ(shown->text(), QString::fromUtf8(step.text)) << step.what;
    }
    // From 64 % the lower limit is reached at the ninth step, 0.64 * 0.8^9 being about 0.086; the
    // remaining steps check that the zoom stays there.
    for (int i = 0; i < 20; ++i) {
        window.zoomOut();
    }
    EXPECT_EQ(shown->text(), QStringLiteral("10 %")) << "the smallest zoom";
    // Twenty steps are just enough: going from 10 % to 800 % takes a factor of 80, and 1.25^20 is
    // about 86.7 while 1.25^19 is only about 69.4. A smaller zoom step or a higher limit needs
    // more turns here.
    for (int i = 0; i < 20; ++i) {
        window.zoomIn();
    }
    EXPECT_EQ(shown->text(), QStringLiteral("800 %")) << "the largest zoom";
    // A fitted zoom depends on the window; what is shown is the zoom it came to.
    for (const char *fit : {"fitPage", "fitWidth"}) {
        window.action(QString::fromLatin1(fit))->trigger();
        EXPECT_EQ(shown->text(), QStringLiteral("%1 %").arg(qRound(window.zoomFactor() * 100))) << fit;
        // The label read 800 % before the loop, so another value shows that the fit reached it.
        EXPECT_NE(shown->text(), QStringLiteral("800 %")) << fit;
    }
}

TEST_F(PreviewTest, SaveAsPdfGoesThroughTheFileSeamAndEscapeCloses)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("preview.pdf"));
    struct Answers : TQRPreviewWindow::Dialogs {
        QString fileName;
        QString suggested;
        QString chooseSaveFile(QWidget *, const QString &suggestion) override
        {
            suggested = suggestion;
            return fileName;
        }
        // No error is expected in this test, so one that is reported fails it with its own
        // message.
        void showError(QWidget *, const QString &message) override { ADD_FAILURE() << message.toStdString(); }
    } answers;
    answers.fileName = fileName;
    const QString &suggested = answers.suggested;
    QString statusBefore;
    QString statusAfter;
    QString savedAfter;
    bool barShown = false;
    host.whileOpen = [&](TQRPreviewWindow &window) {
        window.setDialogs(&answers);
        // The host's line about the layout, which the save's line must not take the place of.
        window.setStatusText(QStringLiteral("2 rows name no field"));
        statusBefore = window.statusText();
        window.action(QStringLiteral("savePdf"))->trigger();
        statusAfter = window.statusText();
        // The window keeps the save's line apart from the status line, so both are read to show
        // that neither replaced the other.
        savedAfter = window.savedText();
        barShown = window.statusBar()->isVisibleTo(&window);
        EXPECT_EQ(window.action(QStringLiteral("savePdf"))->shortcut(), QKeySequence(QKeySequence::Save));
        EXPECT_EQ(window.action(QStringLiteral("print"))->shortcut(), QKeySequence(QKeySequence::Print));
        // Closing hides the window and leaves its deletion for later, so its actions can still be
        // read on the next line.
        window.action(QStringLiteral("close"))->trigger();
        EXPECT_EQ(window.action(QStringLiteral("close"))->shortcut(), QKeySequence(Qt::Key_Escape));
    };
    fixture.report->Preview();
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(statusBefore, QStringLiteral("2 rows name no field"));
    EXPECT_EQ(statusAfter, statusBefore);
    EXPECT_EQ(savedAfter, QStringLiteral("Saved as %1").arg(fileName));
    EXPECT_TRUE(barShown);
    QFile saved(fileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(5) == "%PDF-");
    // 乙 shares its glyph with the radical ⼄ and must come back as itself.
    EXPECT_EQ(pdfText(fileName), u8("甲乙 text"));
}

TEST_F(PreviewTest, AFailedSaveIsReportedThroughTheErrorSeam)
{
    struct Answers : TQRPreviewWindow::Dialogs {
        QString reported;
        // Read afresh at each prompt, so the callback can send two saves in one preview to
        // different files.
        QString answer;
        QString chooseSaveFile(QWidget *, const QString &) override { return answer; }
        void showError(QWidget *, const QString &message) override { reported = message; }
    } answers;
    const QString &reported = answers.reported;
    QTemporaryDir folder;
    QString statusAfterFailure;
    host.whileOpen = [&](TQRPreviewWindow &window) {
        window.setDialogs(&answers);
        // A save that worked first: its line must not stay to claim the failed one saved.
        answers.answer = folder.filePath(QStringLiteral("first.pdf"));
        window.saveAsPdf();
        // The folder is missing, so the file cannot be created whatever rights the user running
        // the tests has.
        answers.answer = QStringLiteral("/nonexistent/folder/x.pdf");
        window.saveAsPdf();
        statusAfterFailure = window.savedText();
        window.close();
    };
    fixture.report->Preview();
    // The reason after the colon is the platform's own wording for a path that does not exist.
    EXPECT_EQ(reported, QStringLiteral("The PDF file /nonexistent/folder/x.pdf cannot be written: No such file or "
                                       "directory."));
    // The line that named the first, successful save has given way to the same text the error
    // prompt received.
    EXPECT_EQ(statusAfterFailure, reported);
}

TEST_F(PreviewTest, PrintGoesThroughThePrinterSeamWithTheReportsPaper)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("printed.pdf"));
    struct Answers : TQRPreviewWindow::Dialogs {
        QString fileName;
        // The checks inside choosePrinter() cannot fail if it is not called; this flag shows that
        // it was.
        bool asked = false;
        // Answers in place of a print dialog. Sending the output to a PDF file keeps the test
        // independent of installed printers and lets the printed text be read back.
        bool choosePrinter(QPrinter &printer, QWidget *, int pageCount) override
        {
            asked = true;
            EXPECT_EQ(pageCount, 1);
            // Checked before the output is redirected, so it sees the paper the printer was given
            // for the report and not a setting made here.
            EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(fileName);
            return true;
        }
    } answers;
    answers.fileName = fileName;
    const bool &asked = answers.asked;
    host.whileOpen = [&](TQRPreviewWindow &window) {
        window.setDialogs(&answers);
        window.print();
        window.close();
    };
    fixture.report->Preview();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFile::exists(fileName));
    EXPECT_EQ(pdfText(fileName), u8("甲乙 text"));
}

} // namespace

namespace {

// Each tool says its key in its tip, and the key does what the tool does.
struct ToolKeyCase {
    // Also serves as the name of the test case, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *action;
    QKeySequence key;
    const char *toolTip;
};

class PreviewKeyboardTest : public ::testing::TestWithParam<ToolKeyCase> {
protected:
    void TearDown() override { deletePendingWindows(); }
};

TEST_P(PreviewKeyboardTest, KeyTriggersTheToolAndTheTipNamesIt)
{
    const ToolKeyCase &c = GetParam();
    ReportFixture fixture;
    fixture.addText(u8("内容"), 100, 100);
    TQRPreviewWindow window(reporting::buildReport(*fixture.report));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so without this wait the
    // key press could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Cancelled : TQRPreviewWindow::Dialogs { // the print and save keys ask, and are told no
        bool choosePrinter(QPrinter &, QWidget *, int) override { return false; }
        QString chooseSaveFile(QWidget *, const QString &) override { return QString(); }
    } cancelled;
    window.setDialogs(&cancelled);
    window.actualSize(); // neither fit: each fit key has something to change
    // At 100 % the Ctrl+0 case would have nothing to change; this leaves the zoom at 125 %.
    window.zoomIn();

    QAction *tool = window.action(QString::fromLatin1(c.action));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->toolTip(), QString::fromUtf8(c.toolTip));
    // Counts the action's own signal, so a case passes even where the tool then asks a question
    // and is told no.
    QSignalSpy triggered(tool, &QAction::triggered);
    // The Esc case closes the window here. The window and its action stay valid, since deletion on
    // close is off.
    QTest::keySequence(&window, c.key);
    // Exactly one: a key shared by two enabled actions is ambiguous to Qt and triggers neither.
    EXPECT_EQ(triggered.size(), 1) << c.key.toString().toStdString();
}

// The tip is compared whole, key included, so changing a tool's key means changing both the
// sequence and the text in its row.
INSTANTIATE_TEST_SUITE_P(
    Tools, PreviewKeyboardTest,
    ::testing::Values(ToolKeyCase{"fitPage", QKeySequence(QStringLiteral("Ctrl+1")), "Fit page (Ctrl+1)"},
                      ToolKeyCase{"fitWidth", QKeySequence(QStringLiteral("Ctrl+2")), "Fit width (Ctrl+2)"},
                      ToolKeyCase{"actualSize", QKeySequence(QStringLiteral("Ctrl+0")), "100 % (Ctrl+0)"},
                      ToolKeyCase{"zoomOut", QKeySequence(QStringLiteral("Ctrl+-")), "Zoom out (Ctrl+-)"},
                      ToolKeyCase{"print", QKeySequence(QStringLiteral("Ctrl+P")), "Print (Ctrl+P)"},
                      ToolKeyCase{"savePdf", QKeySequence(QStringLiteral("Ctrl+S")), "Save as PDF (Ctrl+S)"},
                      ToolKeyCase{"close", QKeySequence(QStringLiteral("Esc")), "Close (Esc)"}),
    [](const ::testing::TestParamInfo<ToolKeyCase> &info) { return std::string(info.param.action); });

TEST(PreviewKeyboard, TabReachesEveryEnabledTool)
{
    ReportFixture fixture;
    fixture.addText(u8("内容"), 100, 100);
    TQRPreviewWindow window(reporting::buildReport(*fixture.report));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.resize(1400, 800); // every tool on the bar, none in its overflow menu
    // Gives Tab a known starting point outside the tool bar, so that the first tool reached is the
    // first one in the order.
    window.centralWidget()->setFocus();

    QStringList reached;
    // More presses than the eight tools expected, to leave room for other widgets in the tab
    // order. Focus may come round again, so only a tool's first visit is recorded.
    for (int i = 0; i < 20; ++i) {
        // The focused widget is looked up for each press, because the press before has moved the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget())) {
            if (button->defaultAction() && !reached.contains(button->defaultAction()->objectName())) {
                reached.append(button->defaultAction()->objectName());
            }
        }
    }
    // One page: the page tools are off; the rest are reachable, in the tool bar's order.
    EXPECT_EQ(reached, QStringList({QStringLiteral("fitPage"), QStringLiteral("fitWidth"),
                                    QStringLiteral("actualSize"), QStringLiteral("zoomIn"),
                                    QStringLiteral("zoomOut"), QStringLiteral("print"),
                                    QStringLiteral("savePdf"), QStringLiteral("close")}));
    // Space presses the focused tool, as a click does.
    window.action(QStringLiteral("actualSize"))->trigger();
    // Gives null when the focus is on something other than a tool button; that does not match the
    // tool looked for, so the loop below goes on.
    auto focusedTool = [] {
        auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget());
        return button ? button->defaultAction() : nullptr;
    };
    for (int i = 0; i < 20 && focusedTool() != window.action(QStringLiteral("fitWidth")); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The loop also ends after twenty presses without success; stopping here keeps Space from
    // going to some other widget.
    ASSERT_EQ(focusedTool(), window.action(QStringLiteral("fitWidth")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Actual size was chosen just before, so the width mode can only come from the Space press.
    EXPECT_EQ(window.fitMode(), TQRPreviewWindow::FitMode::Width);
}

} // namespace

namespace {

// New elements keep the selection and the hovered element only where they are still on the
// page and still named (movable); each element's name is not asked for to find that out.
TEST(PreviewCanvasElements, NewElementsKeepOnlyASelectionStillThereAndMovable)
{
    PreviewCanvas canvas;
    // The namer reads this set by reference, so removing a tag takes away an element's name
    // without the canvas being told.
    QSet<qint64> named{1, 2};
    int asked = 0;
    canvas.setElementNamer([&](qint64 tag) {
        ++asked;
        // An empty string is how the namer says that an element has no name.
        return named.contains(tag) ? QStringLiteral("element %1").arg(tag) : QString();
    });
    canvas.setElementsMovable(true);
    // Places the boxes apart from each other: tag 1 spans 1000 to 1500 across, tag 2 spans 2000 to
    // 2500. The list's size before each append numbers them from 0.
    const auto boxes = [](std::initializer_list<qint64> tags) {
        QList<reporting::ElementBox> list;
        for (const qint64 tag : tags) {
            list.append({QRectF(1000 * double(tag), 1000, 500, 300), 0, int(list.size()), tag});
        }
        return list;
    };
    QList<reporting::ElementBox> many = boxes({1, 2, 3});
    // Tags 4 to 999 bring the list to 999 elements, so asking for each one's name would stand far
    // above the limit checked below.
    for (qint64 tag = 4; tag < 1000; ++tag) {
        many.append({QRectF(10, 10, 5, 5), 0, int(many.size()), tag});
    }
    canvas.setElements(many, 96);
    canvas.selectElement(1);
    // The first setElements() and the selection may ask for names as well; only the questions of
    // the next call are to be counted.
    asked = 0;
    canvas.setElements(many, 96);
    EXPECT_EQ(canvas.selectedElement(), 1);
    // Two leaves room for one question about the selected element and one about the hovered one.
    EXPECT_LE(asked, 2) << "every element's name was asked for";

    // Gone from the page: dropped.
    canvas.setElements(boxes({2, 3}), 96);
    // 0 means that nothing is selected, which is why no element here has the tag 0.
    EXPECT_EQ(canvas.selectedElement(), 0);

    // Still on the page but no longer named (not movable): dropped too.
    canvas.setElements(boxes({1, 2}), 96);
    canvas.selectElement(2);
    // The next call passes the same boxes again, so only the lost name can be the reason the
    // selection is dropped.
    named.remove(2);
    canvas.setElements(boxes({1, 2}), 96);
    EXPECT_EQ(canvas.selectedElement(), 0);
}

} // namespace
