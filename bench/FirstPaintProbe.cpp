/*
 * Reports when a window has first been painted, seen from inside its own process. The event filter
 * spots the paint and queues finish(), which prints the time and quits; a one-shot timer quits
 * instead when no paint comes.
 */
#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace bench {

FirstPaintProbe::FirstPaintProbe(std::function<QWidget *()> window, std::function<void()> quit, int timeoutMs)
    : m_window(std::move(window)), m_quit(std::move(quit))
{
    QCoreApplication::instance()->installEventFilter(this);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        std::fputs("no paint of the watched window before the time-out\n", stderr);
        m_quit();
    });
    m_timeout.start(timeoutMs);
}

FirstPaintProbe::~FirstPaintProbe()
{
    // The application object may already be gone when the probe is destroyed.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    // m_painted lets only the first matching paint queue finish().
    if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
        QWidget *target = m_window();
        if (target && static_cast<QWidget *>(watched)->window() == target) {
            m_painted = true;
            // Every widget of the window paints in this same pass; a queued call runs after it.
            QMetaObject::invokeMethod(this, &FirstPaintProbe::finish, Qt::QueuedConnection);
        }
    }
    // False lets the event go on to its widget, so watching does not stop the paint.
    return false;
}

void FirstPaintProbe::finish()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("shown %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    m_shown = true;
    m_timeout.stop();
    m_quit();
}

} // namespace bench
