#pragma once

#include "DatabaseDriver.h"

#include <QString>

#include <vector>

namespace db {

// The drivers an alias may name, keyed by its driver= value. The first is the one a section
// without a driver line gets.
class DriverRegistry {
public:
    // Every driver, the default first, in the order messages list them.
    static const std::vector<const DatabaseDriver *> &drivers();
    // The driver called `name` (in any case), or nullptr.
    static const DatabaseDriver *find(const QString &name);
    static const DatabaseDriver &defaultDriver();
    // The drivers' names as a sentence lists them: "sqlite and postgresql".
    static QString names();
};

} // namespace db
