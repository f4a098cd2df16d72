#pragma once

#include <QObject>

class QSocketNotifier;

namespace forms {

// Brings the signals with which a desktop session or a service manager ends a program
// (SIGTERM, and SIGHUP when the terminal or the session goes away) into the event loop as
// terminationRequested(). The signal handler only writes the signal's number to one end of a
// socket pair; a socket notifier on the other end emits the Qt signal, so nothing that is not
// async-signal-safe ever runs in the handler.
//
// One watch at a time (the handlers are process-wide); the handlers in place before it come
// back when it is destroyed.
class TerminationWatch : public QObject {
    Q_OBJECT

public:
    explicit TerminationWatch(QObject *parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch &) = delete;
    TerminationWatch &operator=(const TerminationWatch &) = delete;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    int m_sockets[2] = {-1, -1}; // [0] written by the handler, [1] read here
    QSocketNotifier *m_notifier = nullptr; // owned through the QObject tree
};

} // namespace forms
