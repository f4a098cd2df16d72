#pragma once

#include "PostgresServer.h"

#include <QString>

#include <atomic>
#include <thread>

namespace testsupport {

// Sessions ended in the middle of COMMIT on `server` (borrowed), in database `database`, the way
// a workstation loses its connection while the server commits: the write is stored or not, and
// no answer comes back either way.
//
// While one of these lives, the server is set up so that a transaction that asks for it with
//   SELECT set_config('synchronous_commit', 'on', true)
// (from a deferred trigger, say) waits at COMMIT for a standby that never comes: committed on
// the server, not yet answered. A watcher on a session of its own ends every such session with
// pg_terminate_backend, so the write is stored and its program hears nothing. Every other
// transaction commits as usual (synchronous_commit 'local' for the whole server). The
// settings are put back when the object goes.
class CommitCutter {
public:
    // With `endSessions` false nothing ends the waiting sessions: the test does, its own way.
    CommitCutter(PostgresServer &server, const QString &database, bool endSessions = true);
    ~CommitCutter();
    CommitCutter(const CommitCutter &) = delete;
    CommitCutter &operator=(const CommitCutter &) = delete;

    // The sessions ended at COMMIT so far.
    int cut() const { return m_cut.load(); }
    // The same, once it is at least `count` or after five seconds: the watcher counts a session
    // it ended a moment after its program has heard of the loss.
    int cutReaching(int count) const;

    // A deferred trigger function `name`() that makes a transaction wait at COMMIT as above:
    // CREATE ... for the test to bind with CREATE CONSTRAINT TRIGGER.
    static QString holdingFunction(const QString &name);
    // One that ends its own session at COMMIT, before the commit: the write is never stored.
    static QString endingFunction(const QString &name);

private:
    void watch();

    PostgresServer &m_server;
    QString m_database;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cut{0};
    std::thread m_watcher;
};

} // namespace testsupport
