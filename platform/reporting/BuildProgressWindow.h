#pragma once

#include "ReportBuilder.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// What a long build shows while it runs: once the build has taken half a second, a small window
// over the one the user worked in says how far it has come, with a bar and a Stop button; Esc
// stops it too. While it shows, the build lets events through every tenth of a second, so every
// window repaints; the others take no input meanwhile (the window is modal), so nothing can
// start a second build or change the data under this one. Hides itself when the build ends.
class BuildProgressWindow : public QWidget, public reporting::BuildProgress {
    Q_OBJECT

public:
    // Milliseconds since some start; tests lend their own.
    using Clock = std::function<qint64()>;
    static constexpr qint64 ShowAfterMs = 500;
    static constexpr qint64 EventsEveryMs = 100;

    // Centred over `over` when it shows (the screen's middle without one).
    explicit BuildProgressWindow(QWidget *over = nullptr);
    ~BuildProgressWindow() override;

    void setClock(Clock clock);

    // BuildProgress.
    bool step(Stage stage, qint64 done, qint64 total) override;
    void finished() override;

    bool stopped() const { return m_stopped; }
    // What Esc and the Stop button do: the build ends at its next step.
    void stop();
    // The line above the bar, as shown.
    QString text() const;
    QProgressBar *bar() const { return m_bar; }
    QPushButton *stopButton() const { return m_stopButton; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showProgress(Stage stage, qint64 done, qint64 total);

    QWidget *m_over;
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_stopButton;
    QElapsedTimer m_timer;
    Clock m_clock;
    qint64 m_started = -1;
    qint64 m_lastEvents = 0;
    qint64 m_calls = 0;
    bool m_stopped = false;
};
