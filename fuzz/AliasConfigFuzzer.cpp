#include "AliasConfig.h"
#include "DriverRegistry.h"
#include "ServerSettings.h"
#include "EDatabaseError.h"
#include "FuzzCheck.h"

#include <QDir>

#include <cstdio>

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes to the alias configuration reader. A refusal (EConfigError) is the
// expected answer to a bad file; any other exception escapes and is a finding. A configuration
// that was accepted must keep the reader's promises: every alias is found by its own name, its
// path is absolute and clean, the text reads back to the same aliases, and adding or changing
// an alias through setAlias() keeps every other alias as it was.
namespace {

const QString configPath = QStringLiteral("/fuzz/config/databases.ini");

void checkSameAliases(const db::AliasConfig &a, const db::AliasConfig &b)
{
    FUZZ_CHECK(a.aliases().size() == b.aliases().size(), "re-read changed the number of aliases");
    for (const auto &[name, entry] : a.aliases()) {
        const db::AliasEntry *other = b.find(name);
        FUZZ_CHECK(other != nullptr, "an alias vanished on re-reading");
        FUZZ_CHECK(other->driver == entry.driver, "an alias's driver changed on re-reading");
        FUZZ_CHECK(other->settings == entry.settings, "an alias's settings changed on re-reading");
    }
}

void checkAccepted(const db::AliasConfig &config, const QByteArray &text)
{
    FUZZ_CHECK(config.text() == text, "text() is not the text that was read");
    for (const auto &[name, entry] : config.aliases()) {
        FUZZ_CHECK(!name.isEmpty(), "an alias with an empty name was accepted");
        FUZZ_CHECK(name == entry.name, "an alias is filed under another name");
        FUZZ_CHECK(config.find(name) == &entry, "find() misses an alias by its own name");
        FUZZ_CHECK(&config.resolve(name) == &entry, "resolve() misses an alias by its own name");
        FUZZ_CHECK(entry.line >= 1, "an alias has no line");
        const db::DatabaseDriver *driver = db::DriverRegistry::find(entry.driver);
        FUZZ_CHECK(driver != nullptr && driver->name() == entry.driver, "an alias has an unknown driver");
        for (const auto &[key, value] : entry.settings) {
            FUZZ_CHECK(driver->keys().contains(key), "an alias has a key its driver does not take");
            FUZZ_CHECK(driver->problem(entry.name, key, value).isEmpty(),
                       "a setting was accepted that its driver refuses");
        }
        FUZZ_CHECK(driver->lack(entry).isEmpty(), "an alias its driver finds incomplete was accepted");
        if (entry.driver == QStringLiteral("sqlite")) {
            const QString path = entry.setting(QStringLiteral("path"));
            FUZZ_CHECK(QDir::isAbsolutePath(path), "an alias's path is not absolute");
            FUZZ_CHECK(QDir::cleanPath(path) == path, "an alias's path is not clean");
        }
    }
    checkSameAliases(config, db::AliasConfig::parse(config.text(), configPath));
}

// Sets an alias (new or existing) and checks that it reads back as set while every other alias
// stays as it was. `mayRefuse`: a name or path from the input may be one setAlias() cannot
// write; a plain one must always be accepted.
void checkSetAlias(const db::AliasConfig &config, const QString &newName, const QString &newPath, bool mayRefuse)
{
    db::AliasConfig changed = config;
    const db::AliasEntry *previous = config.find(newName);
    try {
        changed.setAlias(newName, newPath);
    } catch (const EConfigError &error) {
        if (mayRefuse) {
            FUZZ_CHECK(changed.text() == config.text(), "a refused setAlias() changed the configuration");
            // A refusal names the bad name or path; one that quotes a line of the file means
            // setAlias() let through a value it then wrote in a form it cannot read back.
            if (error.message().startsWith(configPath + QStringLiteral(", line"))) {
                std::fprintf(stderr, "%s\n", error.what());
                FUZZ_CHECK(false, "setAlias() wrote a name or path that does not read back");
            }
            return;
        }
        // A file the reader accepted must stay writable: the tool that registers the alias
        // would otherwise be stuck with it.
        std::fprintf(stderr, "%s\n", error.what());
        FUZZ_CHECK(false, "setAlias() refused a valid name and path on an accepted file");
    }
    const db::AliasEntry *added = changed.find(newName);
    FUZZ_CHECK(added != nullptr, "setAlias() did not add the alias");
    // Read back as any path is read: "~/" in the home folder, others against the file's folder
    // (joined as text: Qt's own joining leaves a name that begins with ':' alone).
    const QString expected = newPath.startsWith(QLatin1Char('/')) ? newPath
                             : newPath.startsWith(QStringLiteral("~/"))
                                 ? QDir::homePath() + newPath.mid(1)
                                 : QStringLiteral("/fuzz/config/") + newPath;
    FUZZ_CHECK(added->setting(QStringLiteral("path")) == QDir::cleanPath(expected), "setAlias() wrote another path");
    FUZZ_CHECK(changed.aliases().size() == config.aliases().size() + (previous ? 0 : 1),
               "setAlias() added or lost other aliases");
    for (const auto &[name, entry] : config.aliases()) {
        if (&entry == previous) {
            continue;
        }
        const db::AliasEntry *kept = changed.find(name);
        FUZZ_CHECK(kept != nullptr, "setAlias() lost another alias");
        FUZZ_CHECK(kept->driver == entry.driver && kept->settings == entry.settings,
                   "setAlias() changed another alias's settings");
    }
    checkAccepted(changed, changed.text());
}

// Points an alias (new or existing) at a server; it must read back as set, every other alias
// as it was. `mayRefuse`: a name from the input may be one that cannot be written.
void checkSetServerAlias(const db::AliasConfig &config, const QString &newName, bool mayRefuse)
{
    db::ServerSettings server;
    server.host = QStringLiteral("db1.example.org");
    server.port = QStringLiteral("5433");
    server.dbname = QStringLiteral("报表");
    db::AliasConfig changed = config;
    try {
        changed.setDriverAlias(newName, QStringLiteral("postgresql"), server.given());
    } catch (const EConfigError &error) {
        if (mayRefuse && !error.message().startsWith(configPath + QStringLiteral(", line"))) {
            FUZZ_CHECK(changed.text() == config.text(), "a refused setDriverAlias() changed the configuration");
            return;
        }
        std::fprintf(stderr, "%s\n", error.what());
        FUZZ_CHECK(false, "setDriverAlias() refused a valid name and settings on an accepted file");
    }
    const db::AliasEntry *added = changed.find(newName);
    FUZZ_CHECK(added != nullptr && added->driver == QStringLiteral("postgresql")
                   && db::ServerSettings::of(*added) == server,
               "setDriverAlias() did not write the settings");
    const db::AliasEntry *previous = config.find(newName);
    FUZZ_CHECK(changed.aliases().size() == config.aliases().size() + (previous ? 0 : 1),
               "setDriverAlias() added or lost other aliases");
    for (const auto &[name, entry] : config.aliases()) {
        if (&entry == previous) {
            continue;
        }
        const db::AliasEntry *kept = changed.find(name);
        FUZZ_CHECK(kept != nullptr && kept->driver == entry.driver && kept->settings == entry.settings,
                   "setDriverAlias() changed another alias");
    }
    checkAccepted(changed, changed.text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // An input whose first line starts with '>' also names an alias and a path to set:
    //   >name<TAB>path, then the configuration text.
    QString setName;
    QString setPath;
    QByteArray text = input;
    if (input.startsWith('>')) {
        const qsizetype end = input.indexOf('\n');
        const QByteArray first = input.mid(1, end < 0 ? -1 : end - 1);
        const qsizetype tab = first.indexOf('\t');
        setName = QString::fromUtf8(first.left(tab < 0 ? first.size() : tab));
        setPath = tab < 0 ? QString() : QString::fromUtf8(first.mid(tab + 1));
        text = end < 0 ? QByteArray() : input.mid(end + 1);
    }
    try {
        const db::AliasConfig config = db::AliasConfig::parse(text, configPath);
        checkAccepted(config, text);
        checkSetAlias(config, QStringLiteral("新别名"), QStringLiteral("neu/报表.sqlite"), false);
        checkSetServerAlias(config, QStringLiteral("服务器"), false);
        if (!config.aliases().empty()) {
            checkSetServerAlias(config, config.aliases().begin()->first, true);
        }
        if (!setName.isNull()) {
            checkSetAlias(config, setName, setPath, true);
        }
    } catch (const EConfigError &error) {
        FUZZ_CHECK(error.message().startsWith(configPath), "a refusal does not name the file");
    }
    return 0;
}
