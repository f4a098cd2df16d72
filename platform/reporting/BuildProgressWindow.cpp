/*
 * Shows how far a long build has come and lets the user stop it. The build calls step() for each
 * piece of work and ends when that returns false; most calls only count, and now and then one
 * reads the clock, updates the display and lets events through. The button, Esc and closing the
 * window all just set a flag, which the next step reports. finished() hides the window and readies
 * the timing for another build.
 */
#include "BuildProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

BuildProgressWindow::BuildProgressWindow(QWidget *over)
    : QWidget(nullptr, Qt::Dialog), m_over(over), m_label(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_stopButton(new QPushButton(tr("Stop (Esc)"), this))
{
    setObjectName(QStringLiteral("buildProgress"));
    setWindowTitle(tr("Print preview"));
    setWindowModality(Qt::ApplicationModal);
    m_label->setObjectName(QStringLiteral("buildProgressText"));
    m_label->setTextFormat(Qt::PlainText);
    m_bar->setObjectName(QStringLiteral("buildProgressBar"));
    m_stopButton->setObjectName(QStringLiteral("buildProgressStop"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_stopButton, 0, Qt::AlignRight);
    connect(m_stopButton, &QPushButton::clicked, this, &BuildProgressWindow::stop);
    // The default clock reads this timer, which must be running before elapsed() means anything.
    m_timer.start();
    m_clock = [this] { return m_timer.elapsed(); };
    setMinimumWidth(360);
}

BuildProgressWindow::~BuildProgressWindow() = default;

void BuildProgressWindow::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool BuildProgressWindow::step(Stage stage, qint64 done, qint64 total)
{
    // The clock is read every 64th step: a step is one element or row, a few microseconds.
    if (m_stopped || (m_calls++ & 63) != 0) {
        return !m_stopped;
    }
    const qint64 now = m_clock();
    // A negative start means no build is being timed: the first step sets the start, so time
    // between construction and the build does not count.
    if (m_started < 0) {
        m_started = now;
        m_lastEvents = now;
        return true;
    }
    // With the start at 0, a reading at 480 does nothing, one at 510 shows the window, one at 560
    // is too soon after it, and one at 610 updates again.
    if (now - m_started < ShowAfterMs || now - m_lastEvents < EventsEveryMs) {
        return true;
    }
    m_lastEvents = now;
    showProgress(stage, done, total);
    if (!isVisible()) {
        // The size must be settled before the move, which centres by the window's own rectangle.
        adjustSize();
        const QRect around = m_over && m_over->isVisible() ? m_over->frameGeometry()
                                                             : (screen() ? screen()->availableGeometry() : QRect());
        if (!around.isEmpty()) {
            move(around.center() - rect().center());
        }
        show();
        raise();
        activateWindow();
    }
    // Every window repaints, and Esc or the button reach this one.
    QCoreApplication::processEvents();
    // Read again because the events just processed may have called stop().
    return !m_stopped;
}

void BuildProgressWindow::finished()
{
    hide();
    // Together with the zeroed count, this makes the next build's first step read the clock and
    // start a new waiting time.
    m_started = -1;
    m_calls = 0;
}

void BuildProgressWindow::stop()
{
    m_stopped = true;
    // This text stays until the window hides, since step() no longer reaches showProgress().
    m_label->setText(tr("Stopping..."));
}

QString BuildProgressWindow::text() const
{
    return m_label->text();
}

void BuildProgressWindow::showProgress(Stage stage, qint64 done, qint64 total)
{
    const QLocale locale;
    if (total > 0) {
        m_bar->setRange(0, 1000);
        // The bar counts in thousandths: 250 of 2000 gives 125. The cap holds it at full when more
        // is done than the total foretold.
        m_bar->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
    } else {
        // Not known: the bar only says that work goes on.
        m_bar->setRange(0, 0);
    }
    if (stage == Stage::Layout) {
        m_label->setText(tr("Laying the report out: %1 rows read.").arg(locale.toString(done)));
    } else if (total > 0) {
        m_label->setText(tr("Printing the page: %1 of %2 elements.").arg(locale.toString(done), locale.toString(total)));
    } else {
        m_label->setText(tr("Printing the page: %1 elements.").arg(locale.toString(done)));
    }
}

void BuildProgressWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        stop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BuildProgressWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window is stopping the build; it hides once the build has ended.
    stop();
    // Refusing the close keeps the window up until finished() hides it.
    event->ignore();
}
