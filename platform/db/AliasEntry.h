#pragma once

#include <QString>

#include <map>

namespace db {

// One alias of the engine's configuration (AliasConfig): its name, its driver and that driver's
// settings as the file gave them. What the settings mean is the driver's business
// (DriverRegistry); the configuration only reads and writes them.
struct AliasEntry {
    QString name;
    QString driver;  // the name of a registered driver: "sqlite", "postgresql"
    // The driver's keys, spelt as the driver spells them, with their values as kept (a sqlite
    // path absolute, resolved against the configuration file's folder, or against the home
    // folder when written with a leading "~/"). Keys the file leaves out are absent.
    std::map<QString, QString> settings;
    int line = 0;        // where the section starts, for messages
    QString description; // what the alias names, on one line, as its driver describes it

    // The value of `key`, or an empty string when the file does not give it.
    QString setting(const QString &key) const
    {
        const auto found = settings.find(key);
        return found == settings.end() ? QString() : found->second;
    }
    // What the alias names, on one line: the database file's path, or "postgresql " and the
    // server's settings.
    QString target() const { return description; }
};

} // namespace db
