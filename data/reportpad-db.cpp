// reportpad-db: registers the layout database's alias and makes a first database with sample
// rows. The program itself never creates tables; this tool is where a database comes from.

#include "AliasConfig.h"
#include "EDatabaseError.h"
#include "LayoutTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void complain(const QString &line)
{
    std::fputs((QStringLiteral("reportpad-db: ") + line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString usage()
{
    return QStringLiteral(
        "Usage: reportpad-db COMMAND\n"
        "\n"
        "Commands:\n"
        "  list               the aliases of the configuration, with their database files\n"
        "  set ALIAS PATH     points ALIAS at the database file PATH (made absolute), adding it\n"
        "                     to the configuration if needed\n"
        "  init               if alias 报表 is not defined: makes %1\n"
        "                     with the layout table and sample rows (an existing file is never\n"
        "                     overwritten, only registered) and defines alias 报表 for it\n"
        "  --help             this text\n"
        "\n"
        "The configuration is $REPORTPAD_DB_CONFIG if set, else\n"
        "${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini (now: %2).");
}

// Where init puts the database: ${XDG_DATA_HOME:-$HOME/.local/share}/reportpad/报表.sqlite.
QString defaultDatabasePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/reportpad/") + LayoutTable::alias() + QStringLiteral(".sqlite");
}

int list()
{
    const db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    if (config.aliases().empty()) {
        say(QStringLiteral("No aliases are defined in %1.").arg(config.filePath()));
        return 0;
    }
    for (const auto &[name, entry] : config.aliases()) {
        const QString missing = QFileInfo::exists(entry.path) ? QString() : QStringLiteral("  (file missing)");
        say(QStringLiteral("%1\t%2%3").arg(name, entry.path, missing));
    }
    return 0;
}

int set(const QString &alias, const QString &path)
{
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    config.setAlias(alias, absolute);
    config.save();
    say(QStringLiteral("Alias '%1' now points at %2 (in %3).").arg(alias, absolute, config.filePath()));
    if (!QFileInfo::exists(absolute)) {
        say(QStringLiteral("Note: %1 does not exist yet.").arg(absolute));
    }
    return 0;
}

int init()
{
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    const QString alias = LayoutTable::alias();
    if (const db::AliasEntry *existing = config.find(alias)) {
        say(QStringLiteral("Alias '%1' is already defined in %2 (database %3); nothing was changed.")
                .arg(existing->name, config.filePath(), existing->path));
        return 0;
    }
    const QString path = defaultDatabasePath();
    QString done;
    if (QFileInfo::exists(path)) {
        done = QStringLiteral("Registered the existing database %1 (left as it was)").arg(path);
    } else {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(folder));
        }
        const std::vector<LayoutRow> rows = LayoutTable::sampleRows();
        LayoutTable::createLayoutDatabase(path, rows);
        done = QStringLiteral("Created %1 with table %2 and %3 sample rows").arg(path, LayoutTable::tableName()).arg(rows.size());
    }
    config.setAlias(alias, path);
    config.save();
    say(QStringLiteral("%1; alias '%2' is defined in %3.").arg(done, alias, config.filePath()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const QString command = arguments.value(0);
    try {
        if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
            say(usage().arg(defaultDatabasePath(), db::AliasConfig::defaultPath()));
            return 0;
        }
        if (command == QStringLiteral("list") && arguments.size() == 1) {
            return list();
        }
        if (command == QStringLiteral("set") && arguments.size() == 3) {
            return set(arguments.at(1), arguments.at(2));
        }
        if (command == QStringLiteral("init") && arguments.size() == 1) {
            return init();
        }
        if (command.isEmpty()) {
            complain(QStringLiteral("no command given; see reportpad-db --help"));
        } else if (command == QStringLiteral("list") || command == QStringLiteral("set") || command == QStringLiteral("init")) {
            complain(QStringLiteral("wrong number of arguments for '%1'; see reportpad-db --help").arg(command));
        } else {
            complain(QStringLiteral("unknown command '%1'; see reportpad-db --help").arg(command));
        }
        return 1;
    } catch (const Exception &error) {
        complain(error.message());
        return 1;
    }
}
