// Writes to a table on a PostgreSQL server whose COMMIT got no answer (PgDriver.cpp): what is
// remembered of them, what the user reads, and how the next write of the row finds out whether
// they were stored.

#include "PgDriver_p.h"

#include "PgConnection.h"
#include "PgResult.h"

#include <QCoreApplication>

#include <utility>

namespace db::pg {

void UnansweredWrites::setLayout(const TableLayout &layout)
{
    m_kinds = layout.kinds;
    m_compared = layout.compared;
}

QString UnansweredWrites::insertLost(qint64 key, const QVariantList &written, const QString &lost)
{
    // The key came from the table's sequence, which never gives it again, so the next post
    // finds out by looking for it.
    m_insert = Insert{key, written};
    return QCoreApplication::translate("TTable",
                                       "%1 while the server was committing the new row, so it may or may not be "
                                       "saved; your values are kept: post again, and the program looks for the row "
                                       "first and never saves it twice")
        .arg(lost);
}

QString UnansweredWrites::updateLost(qint64 key, const QVariantList &written, const QString &lost)
{
    m_change = Change{key, written};
    return QCoreApplication::translate("TTable",
                                       "%1 while the server was committing the change, so it may or may not be "
                                       "saved; your values are kept: post again, and the program first checks "
                                       "whether the change was saved")
        .arg(lost);
}

QString UnansweredWrites::removeLost(qint64 key, const QString &lost)
{
    m_change = Change{key, std::nullopt};
    return QCoreApplication::translate("TTable",
                                       "%1 while the server was committing the deletion, so the row may or may not "
                                       "be deleted; delete it again, and the program first checks whether it is "
                                       "gone")
        .arg(lost);
}

std::optional<qint64> UnansweredWrites::settleInsert(PgConnection &connection, const QVariantList &written)
{
    if (!m_insert) {
        return std::nullopt;
    }
    const PgResult stored = connection.execPrepared(QStringLiteral("read"), {m_insert->key});
    const Insert unanswered = *std::exchange(m_insert, std::nullopt);
    if (stored.rowCount() == 0) {
        return std::nullopt;
    }
    if (unanswered.written != written) {
        throw WriteFailure(
            QCoreApplication::translate("TTable",
                                        "the row posted before the connection was lost was saved after all, as "
                                        "the row with ID %1, with the values typed then; cancel this row and "
                                        "edit that one to change it")
                .arg(unanswered.key));
    }
    return unanswered.key;
}

bool UnansweredWrites::settleChange(PgConnection &connection, qint64 key, const std::optional<QVariantList> &written,
                                    QVariantList &compared)
{
    if (!m_change || m_change->key != key) {
        return false;
    }
    // A delete was stored when the row is gone, an update when the row holds what it wrote.
    // Another user who wrote exactly the same values in between cannot be told apart, and
    // need not be: the row is as this write wants it.
    QVariantList binds{key};
    if (m_change->written) {
        binds.append(*m_change->written);
    }
    const PgResult result =
        connection.execPrepared(m_change->written ? QStringLiteral("holding") : QStringLiteral("read"), binds);
    const Change unanswered = *std::exchange(m_change, std::nullopt);
    if (!unanswered.written) {
        return !written && result.rowCount() == 0;
    }
    if (result.rowCount() == 0) {
        return false;
    }
    if (written == unanswered.written) {
        return true;
    }
    const RowData stored = readRow(result, 0, m_kinds);
    compared.clear();
    for (int index : std::as_const(m_compared)) {
        compared.append(stored.values.value(index));
    }
    return false;
}

} // namespace db::pg
