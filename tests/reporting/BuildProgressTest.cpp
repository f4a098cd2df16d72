/*
 * Tests that a report build announces its steps, can be stopped by the answer to one, and that the
 * progress window turns those steps into text, a bar and a way to stop. The build tests hand a
 * counting BuildProgress to buildReport() or to the report's preview and check what it heard. The
 * window tests need no report: SteppedWindow calls step() itself under a clock of its own, so the
 * half-second delay is tested without waiting.
 */
#include "ReportFixture.h"

#include "BuildProgressWindow.h"
#include "PageInspector.h"
#include "TQRPreviewWindow.h"
#include "WindowPreviewHost.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Counts the steps and says to stop at step `stopAt` (never with 0).
struct CountingProgress : reporting::BuildProgress {
    explicit CountingProgress(qint64 stopAt = 0) : stopAt(stopAt) {}
    bool step(Stage stage, qint64 done, qint64 total) override
    {
        stages.append(stage);
        lastDone = done;
        lastTotal = total;
        // With stopAt 4, steps 1 to 3 answer true and step 4 false, so lastDone stays at 4 if the
        // build obeys.
        return stopAt == 0 || done < stopAt;
    }
    void finished() override { ++finishedCalls; }
    qint64 stopAt;
    QList<Stage> stages;
    qint64 lastDone = 0;
    // Starts at -1 because 0 is a total a build may report, when the number of rows is not known.
    qint64 lastTotal = -1;
    int finishedCalls = 0;
};

class BuildProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests below count on these ten: ten steps in a whole build, ten strings on its page.
        for (int i = 0; i < 10; ++i) {
            fixture.addText(u8("内容"), 10 + 20 * i, 10 + 20 * i);
        }
    }
    ReportFixture fixture;
};

TEST_F(BuildProgressTest, EveryElementIsAStepAndTheBuildIsTheSame)
{
    CountingProgress progress;
    const std::optional<reporting::ReportDocument> watched = reporting::buildReport(*fixture.report, &progress);
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(progress.lastDone, 10);
    EXPECT_EQ(progress.lastTotal, 10) << "a title band's elements are known before the build";
    EXPECT_FALSE(progress.stages.contains(reporting::BuildProgress::Stage::Layout));
    // Without a progress nothing can stop the build, and the document comes back directly instead
    // of in an optional.
    const reporting::ReportDocument plain = reporting::buildReport(*fixture.report);
    ASSERT_EQ(watched->pages.size(), 1);
    EXPECT_EQ(reporting::PageInspector(watched->pages[0]).strings(), reporting::PageInspector(plain.pages[0]).strings());
}

TEST_F(BuildProgressTest, StoppedBuildKeepsNothingAndLeavesTheReportAsItWas)
{
    const QList<TQRPrintable *> before = fixture.band->elements();
    CountingProgress progress(4);
    EXPECT_FALSE(reporting::buildReport(*fixture.report, &progress).has_value());
    EXPECT_EQ(progress.lastDone, 4) << "the build went on after it was told to stop";
    // Compares pointers: the very same elements, in the same order.
    EXPECT_EQ(fixture.band->elements(), before);
    // The report builds whole afterwards.
    EXPECT_EQ(reporting::PageInspector(reporting::buildReport(*fixture.report).pages.value(0)).strings().size(), 10);
}

TEST_F(BuildProgressTest, StoppedPreviewShowsNoWindow)
{
    struct Host : reporting::WindowPreviewHost {
        void show(TQRPreviewWindow &) override { ++shown; }
        // Closes the window at once, so Preview() does not wait for a user.
        void wait(TQRPreviewWindow &window) override { window.close(); }
        int shown = 0;
    } host;
    fixture.report->setPreviewHost(&host);
    CountingProgress progress(2);
    fixture.report->setBuildProgress(&progress);
    fixture.report->Preview();
    EXPECT_EQ(host.shown, 0);
    EXPECT_TRUE(fixture.report->previewStopped());
    // finished() is due after a stopped preview too, once for each Preview() call.
    EXPECT_EQ(progress.finishedCalls, 1);

    progress.stopAt = 0;
    fixture.report->Preview();
    EXPECT_EQ(host.shown, 1);
    EXPECT_FALSE(fixture.report->previewStopped());
    EXPECT_EQ(progress.finishedCalls, 2);
    // The progress is a local of this test and is gone before the fixture's report is.
    fixture.report->setBuildProgress(nullptr);
}

// --- The window that shows it -----------------------------------------------------------------

// Steps the window as a build would, the clock moving `msPerRead` at each reading.
struct SteppedWindow {
    explicit SteppedWindow(qint64 msPerRead)
    {
        // The clock holds `this`, so a SteppedWindow must stay where it was built.
        window.setClock([this, msPerRead] {
            now += msPerRead;
            return now;
        });
    }
    // `count` steps from `from`; false as soon as one says to stop.
    bool run(qint64 from, qint64 count, qint64 total, reporting::BuildProgress::Stage stage)
    {
        for (qint64 i = from; i < from + count; ++i) {
            // Steps count from 1: a run from 2560 first reports 2561.
            if (!window.step(stage, i + 1, total)) {
                return false;
            }
        }
        return true;
    }
    // Declared before the window, so it outlives the window whose clock reads it.
    qint64 now = 0;
    BuildProgressWindow window;
};

TEST(BuildProgressWindowTest, ShowsOnlyOnceTheWorkHasTakenHalfASecond)
{
    using Stage = reporting::BuildProgress::Stage;
    // 10 ms a reading, one reading every 64 steps: 40 readings (2,560 steps) stay under 500 ms.
    SteppedWindow stepped(10);
    ASSERT_TRUE(stepped.run(0, 2560, 0, Stage::Layout));
    EXPECT_FALSE(stepped.window.isVisible());
    // 1,280 more steps are 20 more readings: 400 ms become 600, past the half second.
    ASSERT_TRUE(stepped.run(2560, 64 * 20, 0, Stage::Layout));
    EXPECT_TRUE(stepped.window.isVisible());
    EXPECT_TRUE(stepped.window.text().startsWith(QStringLiteral("Laying the report out:"))) << stepped.window.text().toStdString();
    EXPECT_EQ(stepped.window.bar()->maximum(), 0) << "rows not known: the bar only moves";

    // A new stage starts its count over, now with a known total, so the bar has a value to show.
    ASSERT_TRUE(stepped.run(0, 64 * 20, 5000, Stage::Print));
    EXPECT_TRUE(stepped.window.text().contains(QStringLiteral("of 5,000"))) << stepped.window.text().toStdString();
    EXPECT_GT(stepped.window.bar()->value(), 0);
    stepped.window.finished();
    EXPECT_FALSE(stepped.window.isVisible());
}

TEST(BuildProgressWindowTest, EscAndStopEndTheWork)
{
    using Stage = reporting::BuildProgress::Stage;
    for (const bool byKey : {true, false}) {
        // A fresh window for each way, so the button cannot pass on the stop that Esc made.
        SteppedWindow stepped(100);
        // 512 steps are 8 readings of 100 ms, enough for the window to be up and take the key or
        // click.
        ASSERT_TRUE(stepped.run(0, 64 * 8, 1000, Stage::Print));
        ASSERT_TRUE(stepped.window.isVisible());
        if (byKey) {
            QTest::keyClick(&stepped.window, Qt::Key_Escape);
        } else {
            stepped.window.stopButton()->click();
        }
        EXPECT_TRUE(stepped.window.stopped());
        // The work hears of the stop only through the answer to its next step.
        EXPECT_FALSE(stepped.window.step(Stage::Print, 600, 1000)) << (byKey ? "Esc" : "the button");
    }
}

} // namespace
