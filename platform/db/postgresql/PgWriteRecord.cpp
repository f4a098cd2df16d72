// The PostgreSQL server's side of settling writes whose COMMIT went unanswered
// (UnansweredWrites.h): the rows the table's prepared statements find, and the server's record
// of how a transaction ended.

#include "PgDriver_p.h"

#include "PgConnection.h"
#include "PgError.h"
#include "PgResult.h"

#include <QElapsedTimer>
#include <QThread>

namespace db::pg {

namespace {

// How long the next write waits for the session that lost its COMMIT to end on the server. A
// session the server ended itself is gone at once; one cut off by the network may live on
// until the server notices, and the user is told to try again rather than kept waiting.
constexpr int endingSessionWaitMs = 3000;

} // namespace

PgWriteRecord::PgWriteRecord(PgConnection &connection, const QList<FieldKind> &kinds,
                             const QHash<QString, QString> &names)
    : m_connection(connection), m_kinds(kinds), m_names(names)
{
}

std::optional<RowData> PgWriteRecord::holding(qint64 key, const QVariantList &written)
{
    QVariantList binds{key};
    binds.append(written);
    const PgResult result = m_connection.execPrepared(m_names.value(QStringLiteral("holding")), binds);
    if (result.rowCount() == 0) {
        return std::nullopt;
    }
    return readRow(result, 0, m_kinds);
}

bool PgWriteRecord::exists(qint64 key)
{
    return m_connection.execPrepared(m_names.value(QStringLiteral("read")), {key}).rowCount() > 0;
}

WriteRecord::Fate PgWriteRecord::fateOf(const ServerTransaction &transaction)
{
    if (transaction.xid.isEmpty()) {
        return Fate::Unknown;
    }
    QElapsedTimer waited;
    waited.start();
    while (true) {
        PgResult result;
        try {
            // While its session lives the transaction may still end either way, even where the
            // record already reads committed: others see its rows only once it has ended.
            result = m_connection.exec(
                QStringLiteral("SELECT pg_xact_status($1::xid8), EXISTS (SELECT 1 FROM pg_stat_activity "
                               "WHERE pid = $2 AND pid <> pg_backend_pid())"),
                {transaction.xid, transaction.pid});
        } catch (const PgError &error) {
            if (error.kind() != PgError::Kind::Statement) {
                throw;
            }
            // A transaction number the server does not know (a server put back from a copy).
            return Fate::Unknown;
        }
        const QString status = result.text(0, 0);
        const bool sessionLives = result.value(0, 1).toBool();
        if (!sessionLives && status == QStringLiteral("committed")) {
            return Fate::Committed;
        }
        if (!sessionLives && status == QStringLiteral("aborted")) {
            return Fate::Aborted;
        }
        if (!sessionLives && result.isNull(0, 0)) {
            return Fate::Unknown;
        }
        if (waited.elapsed() >= endingSessionWaitMs) {
            return Fate::Running;
        }
        QThread::msleep(20);
    }
}

} // namespace db::pg
