#pragma once

// Internal to the class library, not for programs: runProgram() makes it.

#include <QApplication>

namespace forms {

// The program's QApplication: the last net under every event the program handles. An error
// that escaped an event handler is shown by the default handler instead of crossing the event
// loop. Handlers catch their own errors (forms::guarded); this only catches what slipped by.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace forms
