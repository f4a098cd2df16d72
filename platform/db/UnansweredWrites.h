#pragma once

// Internal to platform_db, not for programs: settling writes to a table on a database server
// whose COMMIT went out and got no answer, for any server driver (postgresql/ uses it).

#include "TableDriver_p.h"

namespace db {

// A write's transaction as the server names it: enough to ask later how it ended.
struct ServerTransaction {
    QString xid;  // the server's number for the transaction, as text; empty: not known
    int pid = 0;  // the server process of the session that ran it
};

// What settling an unanswered write asks of the server driver, on a fresh session. Failures
// of the server are the driver's own exceptions and pass through.
class WriteRecord {
public:
    enum class Fate {
        Committed,
        Aborted,
        Running,  // its session is still at it: the server will know in a while
        Unknown,  // the server has no record of it any more
    };

    virtual ~WriteRecord() = default;
    // The row with `key` while its written columns hold `written` (the values of the layout's
    // writable fields, in order); nullopt when it does not.
    virtual std::optional<RowData> holding(qint64 key, const QVariantList &written) = 0;
    // Whether there is a row with `key`.
    virtual bool exists(qint64 key) = 0;
    // How `transaction` ended, waiting a little for a session that is still ending.
    virtual Fate fateOf(const ServerTransaction &transaction) = 0;
};

// Writes whose COMMIT went out and got no answer, the session having dropped on the way: no
// one can tell whether they are stored without looking. They are remembered, and the next
// write of the same row looks first (UnansweredWrites.cpp), so that a row is never stored twice
// and the user's own change is never taken for another user's. What the row holds settles it
// when it holds every value the write carried; otherwise the server's record of the write's
// transaction does, once that transaction has ended.
class UnansweredWrites {
public:
    // Which fields a post writes and which it finds unchanged, from prepare().
    void setLayout(const TableLayout &layout);

    // Each remembers a write whose COMMIT went unanswered and gives the failure it reads, after
    // `lost`: the sentence of the lost connection.
    WriteFailure insertLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                            const QString &lost);
    WriteFailure updateLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                            const QString &lost);
    WriteFailure removeLost(qint64 key, const ServerTransaction &transaction, const QString &lost);

    // Before an insert of `written`: the key of the row an unanswered insert stored after
    // all; nullopt when there was none or it was not stored (the insert goes ahead). Refuses,
    // with WriteFailure, a new row whose values differ from the stored one's, and any write
    // while the server cannot say yet whether the unanswered one was stored.
    std::optional<qint64> settleInsert(WriteRecord &record, const QVariantList &written);
    // Before an update (with `written`) or a delete (without) of `key`: true when an
    // unanswered write of that row stored it already. Otherwise the write goes ahead; when
    // an unanswered update of the row was stored after all, `compared` becomes the row as it
    // left it, so that the write is checked against what the user's own change made of it.
    // Refuses, with WriteFailure, while the server cannot say whether the unanswered write
    // was stored.
    bool settleChange(WriteRecord &record, qint64 key, const std::optional<QVariantList> &written,
                      QVariantList &compared);

private:
    using Fate = WriteRecord::Fate;

    struct Insert {
        qint64 key = 0;
        QVariantList written;
        ServerTransaction transaction;
    };
    struct Change {
        qint64 key = 0;
        std::optional<QVariantList> written;  // none: a delete
        ServerTransaction transaction;
    };
    std::optional<Insert> m_insert;
    std::optional<Change> m_change;
    QList<int> m_writable;
    QList<int> m_compared;
};

} // namespace db
