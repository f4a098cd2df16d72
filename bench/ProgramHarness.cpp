/*
 * Drives the program's real windows without a user: the constructor makes application, session and
 * forms, preview() runs the print-preview handler, and the recording host keeps the shown document
 * and closes its window. The forms are reached through the globals Form1 and Form2, which
 * harnesses alive together would share.
 */
#include "ProgramHarness.h"

#include "BenchDatabase.h"
#include "Session.h"
#include "TApplication.h"
#include "TQRPreviewWindow.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCoreApplication>
#include <QPixmap>

namespace bench {

void RecordingPreviewHost::show(TQRPreviewWindow &window)
{
    m_last = window.document();
    m_pdfError.clear();
    if (!m_pdfFile.isEmpty()) {
        struct Answers : TQRPreviewWindow::Dialogs {
            explicit Answers(RecordingPreviewHost &host) : host(host) {}
            QString chooseSaveFile(QWidget *, const QString &) override { return host.m_pdfFile; }
            void showError(QWidget *, const QString &message) override { host.m_pdfError = message; }
            RecordingPreviewHost &host;
        } answers(*this);
        window.setDialogs(&answers);
        window.saveAsPdf();
        // `answers` lives on this block's stack, so the window must let go of it before the block
        // ends.
        window.setDialogs(nullptr);
    }
}

void RecordingPreviewHost::wait(TQRPreviewWindow &window)
{
    window.close();
}

ProgramHarness::ProgramHarness(const BenchDatabase &database, Windows windows)
    : ProgramHarness(database.session(), windows)
{
}

ProgramHarness::ProgramHarness(std::unique_ptr<db::Session> session, Windows windows)
    : m_application(std::make_unique<TApplication>())
{
    // Comes before the forms, whose constructors already open tables through the session.
    m_application->setSession(std::move(session));
    m_application->CreateForm(Form1);
    if (windows == Windows::MainAndReport) {
        m_application->CreateForm(Form2);
        Form2->QuickRep1->setPreviewHost(&m_previews);
    }
}

ProgramHarness::~ProgramHarness()
{
    m_application.reset();
    settle();
}

TForm1 &ProgramHarness::main() const
{
    return *Form1;
}

TForm2 &ProgramHarness::report() const
{
    // Needs Windows::MainAndReport; with MainOnly this harness makes no Form2 to dereference.
    return *Form2;
}

void ProgramHarness::preview()
{
    Form1->Button1Click(Form1->Button1);
    settle();
}

qint64 ProgramHarness::showFirstScreen()
{
    Form1->show();
    const QPixmap screen = Form1->grab();
    return qint64(screen.width()) * screen.height();
}

void ProgramHarness::settle()
{
    // Sent explicitly, because processEvents() alone leaves deferred deletes pending when no event
    // loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace bench
