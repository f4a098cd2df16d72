#include "EventLoopPreviewHost.h"

#include "TQRPreviewWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>

namespace reporting {

void EventLoopPreviewHost::show(TQRPreviewWindow &window)
{
    window.setWindowModality(Qt::NonModal);
    // Where no window manager honours the maximized state (a bare X server), the window still
    // covers the screen's free area.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        window.setGeometry(screen->availableGeometry());
    }
    window.showMaximized();
    window.raise();
    window.activateWindow();
}

void EventLoopPreviewHost::wait(TQRPreviewWindow &window)
{
    if (QCoreApplication::closingDown()) {
        return;
    }
    QPointer<TQRPreviewWindow> watched(&window);
    QEventLoop loop;
    QObject::connect(&window, &TQRPreviewWindow::closed, &loop, &QEventLoop::quit);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    // The window may have been closed while it was being shown.
    if (!watched || !watched->isVisible()) {
        return;
    }
    loop.exec();
}

} // namespace reporting
