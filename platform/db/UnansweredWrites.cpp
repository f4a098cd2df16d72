// Writes to a table on a database server whose COMMIT got no answer: what is remembered of them,
// what the user reads, and how the next write of the row finds out whether they were stored.
// What the server holds and remembers is asked through WriteRecord, which each server driver
// answers in its own SQL.

#include "UnansweredWrites.h"

#include <QCoreApplication>

#include <utility>

namespace db {

void UnansweredWrites::setLayout(const TableLayout &layout)
{
    m_writable = layout.writable;
    m_compared = layout.compared;
}

namespace {

QString notDecidedYet()
{
    return QCoreApplication::translate("TTable",
                                       "the server is still finishing the earlier attempt, whose commit went "
                                       "unanswered, so the program cannot tell yet whether it was saved; nothing "
                                       "was written: try again in a moment");
}

} // namespace

WriteFailure UnansweredWrites::insertLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                                     const QString &lost)
{
    // The next post looks for the row under this key. A sequence never gives the key again; a
    // key the program numbered may go to another workstation's row only once this write has
    // ended without being stored, as numbering waits for it.
    m_insert = Insert{key, written, transaction};
    const QString reason = QCoreApplication::translate(
                               "TTable", "%1 while the server was committing the new row, so it may or may not be saved")
                               .arg(lost);
    return WriteFailure(QCoreApplication::translate("TTable", "%1; your values are kept: post again, and the program "
                                                              "looks for the row first and never saves it twice")
                            .arg(reason),
                        reason);
}

WriteFailure UnansweredWrites::updateLost(qint64 key, const QVariantList &written, const ServerTransaction &transaction,
                                     const QString &lost)
{
    m_change = Change{key, written, transaction};
    const QString reason = QCoreApplication::translate(
                               "TTable", "%1 while the server was committing the change, so it may or may not be saved")
                               .arg(lost);
    return WriteFailure(QCoreApplication::translate("TTable", "%1; your values are kept: post again, and the program "
                                                              "first checks whether the change was saved")
                            .arg(reason),
                        reason);
}

WriteFailure UnansweredWrites::removeLost(qint64 key, const ServerTransaction &transaction, const QString &lost)
{
    m_change = Change{key, std::nullopt, transaction};
    return WriteFailure(QCoreApplication::translate("TTable",
                                                    "%1 while the server was committing the deletion, so the row may "
                                                    "or may not be deleted; delete it again, and the program first "
                                                    "checks whether it is gone")
                            .arg(lost));
}

std::optional<qint64> UnansweredWrites::settleInsert(WriteRecord &record, const QVariantList &written)
{
    if (!m_insert) {
        return std::nullopt;
    }
    const Insert &unanswered = *m_insert;
    // The row under the key holding every value the insert carried is the insert's. Another
    // user who typed exactly the same row cannot be told apart, and need not be: the table
    // holds the row this post wants.
    const bool holds = record.holding(unanswered.key, unanswered.written).has_value();
    Fate fate = Fate::Committed;
    if (!holds) {
        // Not there as written: never stored, or stored and changed or deleted since by
        // another user; and a key the program numbered may by now be another workstation's.
        fate = record.fateOf(unanswered.transaction);
    }
    switch (fate) {
    case Fate::Committed: {
        const bool same = unanswered.written == written;
        const Insert settled = *std::exchange(m_insert, std::nullopt);
        if (!same) {
            throw WriteFailure(QCoreApplication::translate("TTable",
                                                           "the row posted before the connection was lost was saved "
                                                           "after all, as the row with ID %1, with the values typed "
                                                           "then; cancel this row and edit that one to change it")
                                   .arg(settled.key));
        }
        return settled.key;
    }
    case Fate::Aborted:
        m_insert.reset();
        return std::nullopt;
    case Fate::Running:
        throw WriteFailure(notDecidedYet());
    case Fate::Unknown:
        break;
    }
    const qint64 key = std::exchange(m_insert, std::nullopt)->key;
    throw WriteFailure(QCoreApplication::translate("TTable",
                                                   "the server no longer knows whether the row posted before the "
                                                   "connection was lost was saved; nothing was written: look for it "
                                                   "(it would have ID %1), and post this row again only if it is "
                                                   "not there")
                           .arg(key));
}

bool UnansweredWrites::settleChange(WriteRecord &record, qint64 key, const std::optional<QVariantList> &written,
                                    QVariantList &compared)
{
    if (!m_change || m_change->key != key) {
        return false;
    }
    const Change &unanswered = *m_change;
    // A delete was stored when the row is gone, an update when the row holds every value it
    // wrote. Another user who wrote exactly the same values in between cannot be told apart,
    // and need not be: the row is as this write wants it.
    if (!unanswered.written) {
        const bool gone = !record.exists(key);
        m_change.reset();
        return !written && gone;
    }
    if (const std::optional<RowData> stored = record.holding(key, *unanswered.written)) {
        const bool same = written == unanswered.written;
        m_change.reset();
        if (same) {
            return true;
        }
        compared.clear();
        for (int index : std::as_const(m_compared)) {
            compared.append(stored->values.value(index));
        }
        return false;
    }
    // The row no longer holds what the update wrote: it was never stored, or another user
    // changed the row after it was. Only the server's record of the update tells which.
    switch (record.fateOf(unanswered.transaction)) {
    case Fate::Aborted:
        m_change.reset();
        return false;
    case Fate::Running:
        throw WriteFailure(notDecidedYet());
    case Fate::Committed:
        break;
    case Fate::Unknown:
        m_change.reset();
        throw WriteFailure(QCoreApplication::translate("TTable",
                                                       "the server no longer knows whether the change posted "
                                                       "before the connection was lost was saved, and the row holds "
                                                       "other values now; nothing was written: refresh to see the "
                                                       "row as it is"));
    }
    // Stored, then changed by another user. The same change again is done already; anything
    // else is checked against the row as the user's own change left it, which another user
    // has changed since.
    const Change settled = *std::exchange(m_change, std::nullopt);
    if (written == settled.written) {
        return true;
    }
    QVariantList left;
    for (int index : std::as_const(m_compared)) {
        const qsizetype position = m_writable.indexOf(index);
        left.append(position >= 0 ? settled.written->value(position) : compared.value(left.size()));
    }
    compared = left;
    return false;
}

} // namespace db
