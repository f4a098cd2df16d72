#include "TerminationWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace forms {

namespace {

constexpr int watched[] = {SIGTERM, SIGHUP};

// The write end for the handler; -1 while no watch exists.
volatile std::sig_atomic_t writeEnd = -1;
struct sigaction previous[std::size(watched)];

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Non-blocking: a full socket means a termination is already waiting to be handled.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationWatch::TerminationWatch(QObject *parent) : QObject(parent)
{
    if (writeEnd != -1) {
        return; // another watch has the handlers
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_sockets) != 0) {
        m_sockets[0] = m_sockets[1] = -1;
        return; // the default actions stay: the program ends as it always did
    }
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::readSignals);
    writeEnd = m_sockets[0];
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        ::sigaction(watched[i], &action, &previous[i]);
    }
}

TerminationWatch::~TerminationWatch()
{
    if (m_sockets[0] == -1) {
        return;
    }
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        ::sigaction(watched[i], &previous[i], nullptr);
    }
    writeEnd = -1;
    delete m_notifier;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void TerminationWatch::readSignals()
{
    unsigned char numbers[16];
    const ssize_t read = ::read(m_sockets[1], numbers, sizeof numbers);
    // Several signals before the loop came round end the program once.
    if (read > 0) {
        emit terminationRequested(numbers[0]);
    }
}

} // namespace forms
