#pragma once

#include "TForm.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Session;
}
namespace forms {
class TerminationWatch;
}
namespace i18n {
class Translations;
}

// The program object: owns the windows and the database session, runs the event loop and is
// the default handler of errors. It wraps the QApplication that must exist before it; while it
// exists the global `Application` points to it.
//
// Closing the main window (the first one created) ends the program, whatever other windows are
// open or hidden: the event loop ends with exit code 0, nested event loops included.
class TApplication : public QObject {
    Q_OBJECT

public:
    // Raises EComponentError when there is no QApplication or another TApplication exists.
    explicit TApplication(QObject *parent = nullptr);
    // Destroys the windows in reverse order of creation and clears their references.
    ~TApplication() override;

    // Makes the database session from db::AliasConfig::defaultPath() ($REPORTPAD_DB_CONFIG or
    // the user's configuration file). The file is read when the first table opens.
    void Initialize();
    // The session tables resolve their aliases with; nullptr before Initialize(). Owned here.
    db::Session *session() const { return m_session.get(); }
    // Replaces the session (tests, tools); takes ownership.
    void setSession(std::unique_ptr<db::Session> session);

    // Makes a window of class T (a TForm) with no parent widget and stores it in `ref`, which
    // the application clears when it destroys the window; so `ref` must outlive the application
    // object, as the program-wide window references do. The first window made is the main
    // window. Errors of the window's constructor propagate; `ref` is then left unchanged.
    template <class T>
    void CreateForm(T *&ref)
    {
        auto form = std::make_unique<T>();
        T *created = form.get();
        T **slot = &ref;
        adoptForm(std::move(form), [slot, created] {
            if (*slot == created) {
                *slot = nullptr;
            }
        });
        ref = created;
    }

    // The first window made; nullptr before. Borrowed.
    TForm *MainForm() const;
    // Shows the main window (and every other window whose Visible was set) and runs the event
    // loop until the main window closes or Terminate() is called. Returns the exit code.
    // Returns at once, showing nothing, after Terminate() or when there is no window.
    int Run();
    // Ends the event loop (all of them) with exit code 0; Run() after this returns at once.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // What the last Run() returned; 0 before.
    int ExitCode() const { return m_exitCode; }

    // The program file's base name: the caption of the error boxes.
    QString Title() const;

    // The default handler: an error box captioned with Title() showing the message with a full
    // stop added when the last character sorts after '.'. Goes through forms::dialogs().
    void HandleException(const std::exception &error);

    // Called by TForm once its close event was accepted.
    void formClosed(TForm *form);

    // The end of the desktop session, or a termination signal: nobody is there to answer a
    // question, so every window posts what is being edited and what cannot be posted is
    // dropped and named on stderr, one line per row. Returns those lines. A logout calls it
    // before the session ends the program; SIGTERM and SIGHUP call endSession().
    QStringList saveForSessionEnd();
    // saveForSessionEnd(), then Terminate(): ends the program as closing the main window does.
    void endSession();

private:
    void adoptForm(std::unique_ptr<TForm> form, std::function<void()> forget);

    struct OwnedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> forget; // clears the program's reference to the window
    };
    std::vector<OwnedForm> m_forms;
    std::unique_ptr<db::Session> m_session;
    // The user's language for every text, Qt's included, while the application object lives.
    std::unique_ptr<i18n::Translations> m_translations;
    std::unique_ptr<forms::TerminationWatch> m_terminationWatch;
    bool m_terminated = false;
    int m_exitCode = 0;
};

// Set while a TApplication exists; borrowed.
extern TApplication *Application;
