// The layout table on a PostgreSQL server, over the driver's own library: a library of its own
// (reportpad_data_server), so that the program, which reaches servers through the driver's
// module only, does not link libpq.

#include "LayoutTable.h"

#include "EDatabaseError.h"
#include "PgConnection.h"
#include "PgDatabase.h"

#include <QCoreApplication>

namespace LayoutTable {

QString serverCreateStatement()
{
    return db::pg::PgDatabase::createStatement(definition({}));
}

void createLayoutTable(db::PgConnection &connection, const std::vector<LayoutRow> &rows, const QString &schema)
{
    if (!db::pg::PgDatabase::createTable(connection, definition(rows), schema)) {
        throw EDatabaseError(QCoreApplication::translate("LayoutTable",
                                                         "Table '%1' already exists in the database of alias '%2'; a "
                                                         "layout table is only made where there is none")
                                 .arg(tableName(), connection.alias()));
    }
}

} // namespace LayoutTable
