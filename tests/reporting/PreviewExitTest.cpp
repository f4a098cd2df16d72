/*
 * Quits the application from a timer while Preview() is blocked, then checks that the call
 * returned with its window hidden and that the window is destroyed once deferred deletions run.
 */
#include "ReportFixture.h"

#include "TQRPreviewWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The application ending (QCoreApplication::exit) while a preview waits ends the wait, and the
// preview window does not outlive it.
TEST(PreviewExit, ApplicationEndingEndsTheWaitAndClosesTheWindow)
{
    ReportFixture fixture;
    fixture.addText(QString::fromUtf8("内容"), 100, 100);

    QPointer<TQRPreviewWindow> seen;
    bool visibleWhileWaiting = false;
    QTimer::singleShot(50, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TQRPreviewWindow *>(widget)) {
                seen = window;
                visibleWhileWaiting = window->isVisible();
            }
        }
        QCoreApplication::exit(0);
    });
    fixture.report->Preview();

    EXPECT_TRUE(visibleWhileWaiting);
    ASSERT_FALSE(seen.isNull()) << "the window went before the application ended";
    EXPECT_FALSE(seen->isVisible()) << "the preview was left open";
    // A deletion asked for with deleteLater() waits for an event loop; none runs here, so it is
    // sent by hand before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

} // namespace
