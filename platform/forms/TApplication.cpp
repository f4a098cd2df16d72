#include "TApplication.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Graphics.h"
#include "ERowConflict.h"
#include "Guarded.h"
#include "RowConflictResolution.h"
#include "Session.h"
#include "TerminationWatch.h"
#include "Translations.h"

#include <QApplication>
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

TApplication *Application = nullptr;

TApplication::TApplication(QObject *parent) : QObject(parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw EComponentError(
            tr("The application object needs a QApplication made before it."));
    }
    if (Application) {
        throw EComponentError(tr("There is already an application object."));
    }
    // Hidden windows (the report window) and other open windows must not keep the program
    // alive or end it: only the main window's close ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    m_translations = std::make_unique<i18n::Translations>();
    // Message boxes, the preview and Qt's dialogs draw with the application's font, whose
    // fallback would otherwise follow the locale like any other.
    QApplication::setFont(Graphics::withFixedFallbacks(QApplication::font()));
    // Qt's file dialog keeps its history in QtProject.conf, at the top of the user's
    // configuration folder unless told otherwise; the program writes only in its own folders.
    const QString ownFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/reportpad");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ownFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ownFolder);
    Application = this;
    forms::setErrorHandler([this](const std::exception &error) { HandleException(error); });
    // A logout ends the program without a close event: the edit is saved while the session
    // asks, and a termination signal ends it as closing the main window would.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { saveForSessionEnd(); });
    m_terminationWatch = std::make_unique<forms::TerminationWatch>();
    connect(m_terminationWatch.get(), &forms::TerminationWatch::terminationRequested, this, &TApplication::endSession);
}

TApplication::~TApplication()
{
    while (!m_forms.empty()) {
        OwnedForm last = std::move(m_forms.back());
        m_forms.pop_back();
        last.forget();
        last.form.reset();
    }
    if (Application == this) {
        forms::setErrorHandler({});
        Application = nullptr;
    }
}

namespace {

// The session's tables ask for a server's password through the dialogs in use when they ask,
// so that a test's answers stand in for the password box.
void askThroughDialogs(db::Session *session)
{
    if (session) {
        session->credentials().setPrompt(
            [](const db::PasswordRequest &request) { return forms::dialogs().askPassword(request); });
    }
}

} // namespace

void TApplication::Initialize()
{
    m_session = std::make_unique<db::Session>(db::AliasConfig::defaultPath());
    askThroughDialogs(m_session.get());
}

void TApplication::setSession(std::unique_ptr<db::Session> session)
{
    m_session = std::move(session);
    askThroughDialogs(m_session.get());
}

void TApplication::adoptForm(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    m_forms.push_back(OwnedForm{std::move(form), std::move(forget)});
}

TForm *TApplication::MainForm() const
{
    return m_forms.empty() ? nullptr : m_forms.front().form.get();
}

int TApplication::Run()
{
    if (m_terminated || m_forms.empty()) {
        return m_exitCode;
    }
    for (const OwnedForm &owned : m_forms) {
        if (owned.form.get() == MainForm() || owned.form->designVisible()) {
            owned.form->show();
        }
    }
    m_exitCode = QApplication::exec();
    return m_exitCode;
}

void TApplication::Terminate()
{
    m_terminated = true;
    m_exitCode = 0;
    QCoreApplication::exit(0);
}

QString TApplication::Title() const
{
    return forms::programTitle();
}

void TApplication::HandleException(const std::exception &error)
{
    // Another user's change is a question for the user, not an error.
    if (const auto *conflict = dynamic_cast<const ERowConflict *>(&error)) {
        if (forms::resolveRowConflict(*conflict, Title())) {
            return;
        }
    }
    forms::dialogs().showError(Title(), withFullStopIfAfterDot(messageOf(error)));
}

void TApplication::formClosed(TForm *form)
{
    if (form == MainForm()) {
        // Ends every running event loop, nested ones (a preview waiting) included.
        Terminate();
    }
}

QStringList TApplication::saveForSessionEnd()
{
    QStringList lost;
    for (const OwnedForm &owned : m_forms) {
        lost += owned.form->postPendingEditsOrDiscard();
    }
    for (const QString &line : std::as_const(lost)) {
        std::fputs(QStringLiteral("%1: %2\n").arg(Title(), line).toUtf8().constData(), stderr);
    }
    std::fflush(stderr);
    return lost;
}

void TApplication::endSession()
{
    saveForSessionEnd();
    Terminate();
}
