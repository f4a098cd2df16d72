#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace bench {

// Watches the application for the first paint of a window and, once that paint is finished
// (the next turn of the event loop), writes "shown <ns>" to stdout - the steady clock's time
// since its epoch, which on Linux is CLOCK_MONOTONIC and so comparable across processes - and
// calls `quit`. Gives up after `timeoutMs` without a paint, calling `quit` too; shown() then
// stays false.
//
// `window` is asked on every paint event, because the window may not exist yet when the probe
// is installed; it returns the watched window or nullptr (borrowed).
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(std::function<QWidget *()> window, std::function<void()> quit, int timeoutMs = 20000);
    ~FirstPaintProbe() override;

    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();

    std::function<QWidget *()> m_window;
    std::function<void()> m_quit;
    QTimer m_timeout;
    bool m_painted = false;
    bool m_shown = false;
};

} // namespace bench
