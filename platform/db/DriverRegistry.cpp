#include "DriverRegistry.h"

#include "PgModuleDriver.h"
#include "SqliteDatabase.h"

#include <QCoreApplication>

namespace db {

const std::vector<const DatabaseDriver *> &DriverRegistry::drivers()
{
    // One line per driver; the first is the default. A driver whose library a program on a
    // file need not load is registered by what its settings mean, and loads its module itself.
    static const sqlite::SqliteDatabase sqliteDatabase;
    static const pg::PgModuleDriver pgDatabase;
    static const std::vector<const DatabaseDriver *> all = {&sqliteDatabase, &pgDatabase};
    return all;
}

const DatabaseDriver *DriverRegistry::find(const QString &name)
{
    for (const DatabaseDriver *driver : drivers()) {
        if (name.compare(driver->name(), Qt::CaseInsensitive) == 0) {
            return driver;
        }
    }
    return nullptr;
}

const DatabaseDriver &DriverRegistry::defaultDriver()
{
    return *drivers().front();
}

QString DriverRegistry::names()
{
    QString listed;
    const auto &all = drivers();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QString name = all[i]->name();
        if (i == 0) {
            listed = name;
        } else if (i + 1 < all.size()) {
            listed = QCoreApplication::translate("DriverRegistry", "%1, %2").arg(listed, name);
        } else {
            listed = QCoreApplication::translate("DriverRegistry", "%1 and %2").arg(listed, name);
        }
    }
    return listed;
}

} // namespace db
