#pragma once

#include <QString>

#include <map>
#include <optional>

namespace db {

// One alias of the engine's configuration.
struct AliasEntry {
    QString name;
    QString driver;     // "sqlite"
    QString path;       // absolute, resolved against the configuration file's folder
    int line = 0;       // where the section starts, for messages
};

// The engine's alias configuration: an INI-style file with one section per alias,
//   [报表]
//   driver=sqlite
//   path=报表.sqlite
// Reading refuses, with an EConfigError naming the file and line, anything it does not
// understand: a missing or unreadable file, a malformed line, a duplicate alias or key, an
// unknown driver or key, a section without a path.
class AliasConfig {
public:
    static AliasConfig fromFile(const QString &path);
    // For the fuzzer and tests: parses text as if read from `path`.
    static AliasConfig parse(const QByteArray &text, const QString &path);

    // The file the engine reads: $REPORTPAD_DB_CONFIG if set, else
    // ${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini.
    static QString defaultPath();

    const QString &filePath() const { return m_filePath; }
    const std::map<QString, AliasEntry> &aliases() const { return m_aliases; }
    // Raises EConfigError naming the alias and the file when the alias is unknown.
    const AliasEntry &resolve(const QString &alias) const;

private:
    QString m_filePath;
    std::map<QString, AliasEntry> m_aliases;
};

// Where tables find their aliases. The program has one, made by the application object from
// the default configuration file; tests make their own over a temporary file.
class Session {
public:
    explicit Session(QString configPath);
    // The configuration is read on first use, so that its errors arise where a table opens.
    const AliasConfig &config() const;
    const QString &configPath() const { return m_configPath; }

private:
    QString m_configPath;
    mutable std::optional<AliasConfig> m_config;
};

} // namespace db
