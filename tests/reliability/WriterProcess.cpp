/*
 * Runs a child program for a test and gathers what it prints. Output comes in through collect(),
 * which cuts stdout into whole lines in m_lines and leaves an unfinished tail in m_partial for the
 * next read. waitForLine() walks those lines with a cursor, m_searchFrom, that only moves forward,
 * while linesStartingWith() looks through all lines collected so far and reads nothing new.
 */
#include "WriterProcess.h"

#include <grp.h>
#include <unistd.h>

WriterProcess::WriterProcess(QStringList arguments) : m_arguments(std::move(arguments))
{
    m_process.setProgram(QString::fromUtf8(RELIABILITY_WRITER));
    m_process.setArguments(m_arguments);
}

WriterProcess::~WriterProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void WriterProcess::runAs(uid_t user, gid_t group)
{
    // Runs in the forked child before exec: only async-signal-safe calls.
    m_process.setChildProcessModifier([user, group] {
        // The order matters: once setuid() has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
            static const char message[] = "error the writer cannot switch to the test's user\n";
            if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) {
                // nothing more to tell: the status says it
            }
            ::_exit(126);
        }
    });
}

bool WriterProcess::start()
{
    m_process.start();
    return m_process.waitForStarted(10000);
}

void WriterProcess::collect()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end = 0;
    // With "a\nb" waiting, "a" becomes a line and "b" stays until its line end arrives. Decoding
    // whole lines only also keeps a UTF-8 character split between two reads intact.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
    m_stderr += m_process.readAllStandardError();
}

bool WriterProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        collect();
        // Lines passed over are not looked at again, not even by a later call with another prefix,
        // so wait for lines in the order they are printed.
        for (; m_searchFrom < m_lines.size(); ++m_searchFrom) {
            if (m_lines.at(m_searchFrom).startsWith(prefix)) {
                ++m_searchFrom;
                return true;
            }
        }
        const qint64 left = timeoutMs - timer.elapsed();
        // Checked after the search, so a line already collected is found even when the child has
        // ended.
        if (left <= 0 || m_process.state() == QProcess::NotRunning) {
            return false;
        }
        m_process.waitForReadyRead(int(left));
    }
}

void WriterProcess::readFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    qint64 left = milliseconds;
    while (left > 0 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(int(left));
        collect();
        left = milliseconds - timer.elapsed();
    }
    // Picks up what is left when the child had ended before the loop began.
    collect();
}

void WriterProcess::sendLine(const QByteArray &line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(5000);
}

void WriterProcess::kill()
{
    m_process.kill();  // SIGKILL on this platform: no chance to clean up
    m_process.waitForFinished(10000);
    collect();
}

bool WriterProcess::waitForExit(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        m_process.waitForFinished(int(timeoutMs - timer.elapsed()));
        collect();
    }
    collect();
    // A child ended by a signal gives true as well; crashed() tells the two apart.
    return m_process.state() == QProcess::NotRunning;
}

QStringList WriterProcess::linesStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix)) {
            found.append(line);
        }
    }
    return found;
}

QString WriterProcess::standardError()
{
    collect();
    return QString::fromUtf8(m_stderr);
}

QString WriterProcess::describe()
{
    collect();
    return QStringLiteral("writer %1: exit %2%3, stdout [%4], stderr [%5]")
        .arg(m_arguments.join(QLatin1Char(' ')))
        .arg(m_process.exitCode())
        .arg(crashed() ? QStringLiteral(" (killed)") : QString())
        .arg(m_lines.join(QStringLiteral(" | ")), QString::fromUtf8(m_stderr));
}
