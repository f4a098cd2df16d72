#include "PgTransaction.h"

#include "PgConnection.h"
#include "PgError.h"

#include <QCoreApplication>

#include <libpq-fe.h>

namespace db {

PgTransaction::PgTransaction(PgConnection &connection) : m_connection(connection)
{
    m_connection.exec(QStringLiteral("BEGIN"));
}

PgTransaction::~PgTransaction()
{
    if (!m_done && PQtransactionStatus(m_connection.handle()) != PQTRANS_IDLE) {
        // Not exec(): a destructor must not throw, and a failed rollback leaves nothing to do
        // (the server rolls back a session that ends).
        PQclear(PQexec(m_connection.handle(), "ROLLBACK"));
    }
}

void PgTransaction::commit()
{
    // The server answers COMMIT in a failed transaction by rolling back, without an error.
    const PgResult result = m_connection.exec(QStringLiteral("COMMIT"));
    if (result.commandTag() != QStringLiteral("COMMIT")) {
        throw PgError(
            QCoreApplication::translate("PgConnection",
                                        "Cannot commit on alias '%1': an earlier statement of the transaction failed, "
                                        "so the server rolled it back")
                .arg(m_connection.alias()),
            PgError::Kind::Statement);
    }
    m_done = true;
}

} // namespace db
