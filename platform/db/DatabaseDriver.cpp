/*
 * Supplies the defaults: values are kept as written, nothing is lacking and the database counts as
 * present.
 */
#include "DatabaseDriver.h"

namespace db {

QString DatabaseDriver::kept(const QString &, const QString &value, const QString &) const
{
    return value;
}

QString DatabaseDriver::lack(const AliasEntry &) const
{
    return QString();
}

bool DatabaseDriver::present(const AliasEntry &) const
{
    return true;
}

} // namespace db
