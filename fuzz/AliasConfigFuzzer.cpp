#include "AliasConfig.h"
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
        FUZZ_CHECK(other->path == entry.path, "an alias's path changed on re-reading");
        FUZZ_CHECK(other->driver == entry.driver, "an alias's driver changed on re-reading");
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
        FUZZ_CHECK(QDir::isAbsolutePath(entry.path), "an alias's path is not absolute");
        FUZZ_CHECK(QDir::cleanPath(entry.path) == entry.path, "an alias's path is not clean");
    }
    checkSameAliases(config, db::AliasConfig::parse(config.text(), configPath));
}

// Changes the first alias (if any) and adds a new one; every other alias must stay.
void checkSetAlias(const db::AliasConfig &config)
{
    db::AliasConfig changed = config;
    const QString newName = QStringLiteral("新别名");
    const bool hadNewName = config.find(newName) != nullptr;
    try {
        changed.setAlias(newName, QStringLiteral("neu/报表.sqlite"));
    } catch (const EConfigError &error) {
        // A file the reader accepted must stay writable: the tool that registers the alias
        // would otherwise be stuck with it.
        std::fprintf(stderr, "%s\n", error.what());
        FUZZ_CHECK(false, "setAlias() refused a valid name and path on an accepted file");
    }
    const db::AliasEntry *added = changed.find(newName);
    FUZZ_CHECK(added != nullptr, "setAlias() did not add the alias");
    FUZZ_CHECK(added->path == QStringLiteral("/fuzz/config/neu/报表.sqlite"), "setAlias() wrote another path");
    FUZZ_CHECK(changed.aliases().size() == config.aliases().size() + (hadNewName ? 0 : 1),
               "setAlias() added or lost other aliases");
    for (const auto &[name, entry] : config.aliases()) {
        if (name.compare(newName, Qt::CaseInsensitive) == 0) {
            continue;
        }
        const db::AliasEntry *kept = changed.find(name);
        FUZZ_CHECK(kept != nullptr, "setAlias() lost another alias");
        FUZZ_CHECK(kept->path == entry.path, "setAlias() changed another alias's path");
    }
    checkAccepted(changed, changed.text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const db::AliasConfig config = db::AliasConfig::parse(text, configPath);
        checkAccepted(config, text);
        checkSetAlias(config);
    } catch (const EConfigError &error) {
        FUZZ_CHECK(error.message().startsWith(configPath), "a refusal does not name the file");
    }
    return 0;
}
