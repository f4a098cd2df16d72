#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace db {

// A table a tool makes, with its first rows, in terms every driver can write: each driver turns
// it into its own CREATE TABLE (DatabaseDriver::init).
struct TableDefinition {
    struct Column {
        QString name;
        QString type;          // a type every driver declares alike: INTEGER, VARCHAR(50), BOOLEAN
        bool notNull = false;
    };
    QString name;
    // The integer primary key, which the database numbers; rows copied from elsewhere may keep
    // their numbers.
    QString key;
    QList<Column> columns;     // the others, in order
    QList<QVariantList> rows;  // each row's values for `columns`, in order; a null is NULL
};

} // namespace db
