#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The writer program (WriterMain.cpp) run as a child process, and the lines it has printed.
// Only whole lines count: a line the child was killed in the middle of is no acknowledgement.
class WriterProcess {
public:
    // `arguments` follow the program: <config> <mode> ...
    explicit WriterProcess(QStringList arguments);
    ~WriterProcess();
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    // Runs the child as this user and group, with no supplementary groups, instead of as us:
    // root may write any file, so a write-protected one only shows as such to another user.
    // Needs root; call before start(). A child that cannot switch ends with status 126.
    void runAs(uid_t user, gid_t group);
    // False (with the reason in error()) when the program cannot be started.
    bool start();
    // Waits until a line starting with `prefix` has been read since the last call that found
    // one; false when the child ended or the time (milliseconds) ran out first.
    bool waitForLine(const QString &prefix, int timeoutMs);
    // Reads whatever the child prints for this long (milliseconds).
    void readFor(int milliseconds);
    // Writes a line to the child's stdin.
    void sendLine(const QByteArray &line);
    // SIGKILL, then collects what the child had printed before it died.
    void kill();
    // Waits for a normal end; false on timeout (milliseconds).
    bool waitForExit(int timeoutMs);

    // Whole lines printed so far, without their line ends.
    const QStringList &lines() const { return m_lines; }
    // Lines starting with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const;
    QString standardError();
    int exitCode() const { return m_process.exitCode(); }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    QString error() const { return m_process.errorString(); }
    // Everything known about the child, for a failure message.
    QString describe();

private:
    void collect();

    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    qsizetype m_searchFrom = 0;
    QByteArray m_stderr;
};
