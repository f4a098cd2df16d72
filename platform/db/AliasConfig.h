#pragma once

#include "AliasEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <utility>

namespace db {

// The engine's alias configuration: an INI-style file with one section per alias,
//   [报表]
//   driver=sqlite
//   path=报表.sqlite
// or, for another driver, that driver's settings (a PostgreSQL server's: host, port, dbname...):
//   [报表]
//   driver=postgresql
//   host=db1.example.org
//   dbname=layouts
// Lines starting with '#' or ';' are comments; blank lines are ignored; driver may be left out
// (it is the registry's default, sqlite, then); keys are matched without regard to case. Alias
// names are matched without regard to case too, so two sections may not differ only in case.
// This is the grammar only: which keys a driver takes, what their values may be and what a
// section must hold are the driver's (DriverRegistry).
//
// Reading refuses, with an EConfigError naming the file and line, anything it does not
// understand: a missing or unreadable file, text that is not UTF-8, a malformed line, a
// duplicate alias or key, an unknown driver or key, a section its driver finds incomplete, a
// value its driver would not take, and a password: no password is ever kept in this file.
class AliasConfig {
public:
    static AliasConfig fromFile(const QString &path);
    // As fromFile, but a file that does not exist yet gives an empty configuration (for the
    // tool that writes it).
    static AliasConfig fromFileOrEmpty(const QString &path);
    // For the fuzzer and tests: parses text as if read from `path`.
    static AliasConfig parse(const QByteArray &text, const QString &path);

    // The file the engine reads: $REPORTPAD_DB_CONFIG if set, else
    // ${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini.
    static QString defaultPath();
    // Why a password is refused, and where it goes instead.
    static QString passwordRefusal();

    const QString &filePath() const { return m_filePath; }
    const std::map<QString, AliasEntry> &aliases() const { return m_aliases; }
    // The alias with this name (case-insensitive), or nullptr.
    const AliasEntry *find(const QString &alias) const;
    // Raises EConfigError naming the alias and the file when the alias is unknown.
    const AliasEntry &resolve(const QString &alias) const;

    // Adds the alias or changes its path (driver sqlite), keeping every other line of the file
    // as it was. `path` is written as given: absolute, or relative to the file's folder.
    // Raises EConfigError for a name or path that cannot be written on one line.
    // An alias that named a server becomes a sqlite alias; its comments stay.
    void setAlias(const QString &name, const QString &path);
    // Adds the alias or changes it to name what driver `driver` finds with `settings` (its keys
    // and their values), keeping the section's comments and every other section. Raises
    // EConfigError for an unknown driver, and for a name or a setting that cannot be written,
    // naming it.
    void setDriverAlias(const QString &name, const QString &driver,
                        const QList<std::pair<QString, QString>> &settings);
    // The file's text as it would be saved.
    QByteArray text() const { return m_text; }
    // Writes the text to filePath() atomically (a reader sees the old file or the new one),
    // creating the folder if needed. Raises EConfigError naming the file on failure.
    void save() const;

private:
    void checkWritableName(const QString &name) const;
    // Replaces the key lines of alias `name` (or appends a new section) with `keyLines`.
    void writeSection(const QString &name, const QList<QByteArray> &keyLines);

    QString m_filePath;
    QByteArray m_text;
    std::map<QString, AliasEntry> m_aliases;
    // Case-folded name → name, so that lookups stay logarithmic on any input.
    std::map<QString, QString> m_folded;
};

} // namespace db
