// reportpad-db: registers the layout database's alias and makes a first database with sample
// rows. The program's windows never create tables; a database comes from this tool, or from the
// same step (DefaultDatabase) when the program starts on an account for the first time.

#include "AliasConfig.h"
#include "DefaultDatabase.h"
#include "EDatabaseError.h"
#include "ReportpadVersion.h"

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
        "  --version          the version of reportpad this tool belongs to\n"
        "\n"
        "The configuration is $REPORTPAD_DB_CONFIG if set, else\n"
        "${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini (now: %2).");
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
            say(usage().arg(DefaultDatabase::path(), db::AliasConfig::defaultPath()));
            return 0;
        }
        if (command == QStringLiteral("--version") && arguments.size() == 1) {
            say(QStringLiteral("reportpad-db " REPORTPAD_VERSION));
            return 0;
        }
        if (command == QStringLiteral("list") && arguments.size() == 1) {
            return list();
        }
        if (command == QStringLiteral("set") && arguments.size() == 3) {
            return set(arguments.at(1), arguments.at(2));
        }
        if (command == QStringLiteral("init") && arguments.size() == 1) {
            say(DefaultDatabase::init());
            return 0;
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
