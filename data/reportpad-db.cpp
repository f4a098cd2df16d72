// reportpad-db: registers the layout database's alias and makes a first database with sample
// rows. The program's windows never create tables; a database comes from this tool, or from the
// same step (DefaultDatabase) when the program starts on an account for the first time.

#include "AliasConfig.h"
#include "DefaultDatabase.h"
#include "DriverRegistry.h"
#include "EDatabaseError.h"
#include "Exception.h"
#include "Keyring.h"
#include "LayoutTable.h"
#include "ServerSettings.h"
#include "ReportpadVersion.h"
#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Nothing is escaped here, unlike in complain(), so a caller that prints names or paths has to
// decide on withControlsEscaped() itself. The line goes out as UTF-8 whatever the locale.
void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// Errors name what the user gave (aliases, paths, settings), which may hold anything; a
// terminal must not take any of it for a command.
void complain(const QString &line)
{
    // Using stderr keeps errors apart from results, so the output of list can be piped without
    // them. The line is escaped here as a whole, so code that throws may put raw names in its
    // message.
    std::fputs((QStringLiteral("reportpad-db: ") + withControlsEscaped(line) + QLatin1Char('\n')).toUtf8().constData(),
               stderr);
}

// The text comes back with %1 and %2 still open; main() fills them with the default database path
// and the configuration path, so a translation has to keep both.
QString usage()
{
    return QCoreApplication::translate(
        "reportpad-db",
        "Usage: reportpad-db COMMAND\n"
        "\n"
        "Commands:\n"
        "  list               the aliases of the configuration, with their database files or\n"
        "                     servers\n"
        "  set ALIAS PATH     points ALIAS at the database file PATH (made absolute), adding it\n"
        "                     to the configuration if needed\n"
        "  set ALIAS driver=postgresql [host=H] [port=P] [dbname=D] [user=U] [sslmode=M]\n"
        "      [service=S] [target_session_attrs=T] [schema=N]\n"
        "                     points ALIAS at a database on a PostgreSQL server, its table in\n"
        "                     schema N (public when left out); other settings left out are the\n"
        "                     client library's (its environment, then its defaults). H and P may\n"
        "                     list a primary and its standbys (host=a,b port=5432,5433): the\n"
        "                     program then connects to the one that takes writes. No password\n"
        "                     is kept here: put it in ~/.pgpass (or the file PGPASSFILE names)\n"
        "                     or in the keyring with the command password\n"
        "  password ALIAS     keeps the password of server alias ALIAS in the desktop's keyring,\n"
        "                     read from the terminal without echo, or as the first line of\n"
        "                     standard input; never from the command line\n"
        "  password --forget ALIAS\n"
        "                     removes the keyring's passwords of ALIAS\n"
        "  init               if alias 报表 is not defined: makes %1\n"
        "                     with the layout table and sample rows (an existing file is never\n"
        "                     overwritten, only registered) and defines alias 报表 for it; if\n"
        "                     it names a PostgreSQL database: makes the layout table and sample\n"
        "                     rows there, unless the table exists (which is left as it is),\n"
        "                     with the trigger that watch adds\n"
        "  watch ALIAS [--remove]\n"
        "                     adds to the layout table on ALIAS's PostgreSQL server a trigger\n"
        "                     that tells open windows of every change, whoever makes it (with\n"
        "                     --remove: takes it away)\n"
        "  --help             this text\n"
        "  --version          the version of reportpad this tool belongs to\n"
        "\n"
        "The configuration is $REPORTPAD_DB_CONFIG if set, else\n"
        "${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini (now: %2).");
}

// Prints one line per alias: the name, a tab, the target, and a note when the driver reports that
// the file is not there. A configuration that does not exist yet reads as an empty one, so a fresh
// account gets a message and exit code 0, not an error.
int list()
{
    const db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    if (config.aliases().empty()) {
        say(QCoreApplication::translate("reportpad-db", "No aliases are defined in %1.")
                .arg(withControlsEscaped(config.filePath())));
        return 0;
    }
    for (const auto &[name, entry] : config.aliases()) {
        const db::DatabaseDriver *driver = db::DriverRegistry::find(entry.driver);
        // An alias without a registered driver gets no note, and testing driver first keeps
        // present() from being called on null.
        const QString missing = !driver || driver->present(entry)
            ? QString()
            : QCoreApplication::translate("reportpad-db", "  (file missing)");
        // A name or path may hold control characters; shown escaped, each alias keeps to its
        // own line and the terminal to its state.
        say(QStringLiteral("%1\t%2%3").arg(withControlsEscaped(name), withControlsEscaped(entry.target()), missing));
    }
    return 0;
}

// Registers a path without opening it: a missing file only adds a note after the alias is saved,
// and the exit code stays 0. An alias can therefore be set before its database is put in place.
int set(const QString &alias, const QString &path)
{
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    // The path is resolved against the folder the tool runs in; left relative, it would later be
    // read against the configuration file's folder. Run in /home/u, data/../a.sqlite becomes
    // /home/u/a.sqlite.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    config.setAlias(alias, absolute);
    config.save();
    say(QCoreApplication::translate("reportpad-db", "Alias '%1' now points at %2 (in %3).")
            .arg(alias, absolute, config.filePath()));
    if (!QFileInfo::exists(absolute)) {
        say(QCoreApplication::translate("reportpad-db", "Note: %1 does not exist yet.").arg(absolute));
    }
    return 0;
}

// `set ALIAS driver=NAME key=value ...`: the settings are checked one by one here, against the
// keys the driver takes, so a mistake is named as typed, and again by the configuration, which
// refuses what it cannot read.
int setWithSettings(const QString &alias, const QStringList &settings)
{
    // driver stays null until the driver setting is seen, and the key check further down
    // dereferences it, so driver= must come first in settings. main() sees to that by calling here
    // only when the first setting starts with driver=, in upper or lower case.
    const db::DatabaseDriver *driver = nullptr;
    QList<std::pair<QString, QString>> given;
    QStringList seen;
    for (const QString &setting : settings) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        // Only the first = splits, so dbname=a=b gives the key dbname and the value a=b. Position
        // 0 means an empty key and -1 no = at all; both are refused, while an empty value goes on
        // to the later checks.
        if (equals <= 0) {
            throw EConfigError(
                QCoreApplication::translate("reportpad-db", "'%1' is not a setting; write each as key=value")
                    .arg(setting));
        }
        const QString key = setting.left(equals).toLower();
        const QString value = setting.mid(equals + 1);
        // Tested before the driver's keys, so the user reads why a password is refused and not
        // just that the setting is unknown. The message leaves the value out.
        if (key == QStringLiteral("password")) {
            throw EConfigError(QCoreApplication::translate("reportpad-db", "a password is not accepted: %1")
                                   .arg(db::AliasConfig::passwordRefusal()));
        }
        if (seen.contains(key)) {
            throw EConfigError(QCoreApplication::translate("reportpad-db", "setting '%1' is given twice").arg(key));
        }
        // The driver key is recorded too, so a second driver= stops at the duplicate test and
        // cannot swap the driver after other keys were checked against the first.
        seen.append(key);
        if (key == QStringLiteral("driver")) {
            driver = db::DriverRegistry::find(value);
            // The default driver's alias is a database file, which has a command of its own.
            if (!driver || driver == &db::DriverRegistry::defaultDriver()) {
                throw EConfigError(
                    QCoreApplication::translate("reportpad-db",
                                                "driver '%1' cannot be set with settings; a sqlite alias is set "
                                                "with: reportpad-db set ALIAS PATH")
                        .arg(value));
            }
            continue;
        }
        if (!driver->keys().contains(key)) {
            throw EConfigError(
                QCoreApplication::translate("reportpad-db",
                                            "unknown setting '%1'; the settings of a %3 alias are driver, %2")
                    .arg(key, driver->keys().join(QStringLiteral(", ")), driver->name()));
        }
        given.append({key, value});
    }
    // In the order the driver lists its keys, as the file shows them.
    std::stable_sort(given.begin(), given.end(), [driver](const auto &a, const auto &b) {
        // Each key has passed the contains() test, so indexOf() finds it. If a driver lists host
        // before port, port=5432 host=a is stored as host, then port.
        return driver->keys().indexOf(a.first) < driver->keys().indexOf(b.first);
    });
    // The configuration is read only after every setting has passed, and save() runs only if
    // setDriverAlias() did not throw, so a refused command leaves the file as it was.
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    config.setDriverAlias(alias, driver->name(), given);
    config.save();
    say(QCoreApplication::translate("reportpad-db", "Alias '%1' now names %2 (in %3).")
            .arg(alias, driver->database(config.resolve(alias)), config.filePath()));
    return 0;
}

// `watch ALIAS [--remove]`: says what it is about to do, then does it; it asks nothing.
int watch(const QString &alias, bool remove)
{
    const db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(db::AliasConfig::defaultPath());
    // entry refers into config, so config has to stay alive and unchanged until the last use of
    // entry.
    const db::AliasEntry &entry = config.resolve(alias);
    const db::DatabaseDriver *driver = db::DriverRegistry::find(entry.driver);
    say(remove ? QCoreApplication::translate("reportpad-db",
                                             "Removing the trigger on table %1 of alias '%2' that tells open windows "
                                             "of every change.")
                     .arg(LayoutTable::tableName(), withControlsEscaped(entry.name))
               : QCoreApplication::translate("reportpad-db",
                                             "Adding a trigger to table %1 of alias '%2' that tells open windows of "
                                             "every change, whoever makes it.")
                     .arg(LayoutTable::tableName(), withControlsEscaped(entry.name)));
    // A driver that is not registered and one that returns no sentence both give an empty
    // optional, which leads to the message that nothing was changed and exit code 0.
    const std::optional<QString> done = driver ? driver->watch(entry, LayoutTable::tableName(), remove) : std::nullopt;
    if (!done) {
        say(QCoreApplication::translate("reportpad-db",
                                        "Alias '%1' names a database file, whose programs see every change by "
                                        "themselves; nothing was changed.")
                .arg(withControlsEscaped(entry.name)));
        return 0;
    }
    say(withControlsEscaped(*done));
    return 0;
}

// One line of standard input, without echo when it is a terminal. The password never passes
// through argv, where every user of the machine could read it.
QString readPassword(const QString &prompt)
{
    // With a pipe or a file as input there is no prompt and no terminal setting is touched, so a
    // script can send the password as the first line.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved {};
    if (terminal) {
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Clearing ECHO hides what is typed; ECHONL still shows the final newline, so later output
        // begins on a line of its own. Only the copy is altered, and saved is put back after the
        // read.
        quiet.c_lflag &= tcflag_t(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // c is an int because EOF must stay distinct from every byte; held in a char, 0xFF could be
    // taken for the end. Input that ends without a newline still counts as a line, and no input
    // gives an empty string, which password() refuses.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        line.push_back(char(c));
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    // Input with CRLF line ends leaves a carriage return here, which would otherwise become part
    // of the password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // The buffer is cleared only after fromUtf8() has copied it; done earlier, the password
    // returned would be all NULs.
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

// The server alias `alias`, refused naming it when it is not one.
db::ServerSettings serverAlias(const QString &alias)
{
    const db::AliasConfig config = db::AliasConfig::fromFile(db::AliasConfig::defaultPath());
    const db::AliasEntry &entry = config.resolve(alias);
    if (entry.driver != QStringLiteral("postgresql")) {
        throw EConfigError(QCoreApplication::translate("reportpad-db",
                                                       "alias '%1' names a database file, which takes no password; "
                                                       "only an alias of a PostgreSQL server does")
                               .arg(alias));
    }
    return db::ServerSettings::of(entry);
}

int password(const QString &alias)
{
    // Checked before the prompt, so an alias that takes no password is refused before anyone types
    // one.
    const db::ServerSettings server = serverAlias(alias);
    // USER only fills in the prompt when the alias names no user; the keyring entry is stored with
    // server.user as configured, even if empty.
    const QString user = server.user.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : server.user;
    const QString typed = readPassword(
        QCoreApplication::translate("reportpad-db", "Password of user %1 for alias %2 (%3): ")
            .arg(withControlsEscaped(user), withControlsEscaped(alias), withControlsEscaped(server.describe())));
    // An empty line, or input that ends at once, stops here before store() is called, so it cannot
    // replace an entry kept earlier.
    if (typed.isEmpty()) {
        throw EDatabaseError(QCoreApplication::translate("reportpad-db", "no password given; nothing was kept"));
    }
    db::Keyring::store({alias, server.host, server.port, server.user}, typed);
    say(QCoreApplication::translate("reportpad-db", "The keyring keeps the password of alias '%1' now.")
            .arg(withControlsEscaped(alias)));
    return 0;
}

// Works from the alias name alone and does not read the configuration, so passwords can be removed
// after the alias itself is gone. Having nothing to remove is not an error: both outcomes return
// 0.
int forget(const QString &alias)
{
    if (db::Keyring::forget(alias)) {
        say(QCoreApplication::translate("reportpad-db", "The keyring's passwords of alias '%1' are removed.")
                .arg(withControlsEscaped(alias)));
    } else {
        say(QCoreApplication::translate("reportpad-db", "The keyring holds no password of alias '%1'.")
                .arg(withControlsEscaped(alias)));
    }
    return 0;
}

} // namespace

// Picks one command from the arguments and returns its exit code: 0 when it did its work or found
// nothing to do, 1 for wrong usage or a caught exception. Apart from help, each test checks the
// number of arguments as well as the name, so a known command with a wrong count falls through to
// the complaints at the end.
int main(int argc, char **argv)
{
    // For the user's language only: the tool has no event loop.
    QCoreApplication application(argc, argv);
    const i18n::Translations translations;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const QString command = arguments.value(0);
    try {
        if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
            say(usage().arg(DefaultDatabase::path(), db::AliasConfig::defaultPath()));
            say(QString());
            say(QCoreApplication::translate("reportpad-db", "Drivers, each with the keys its aliases take besides driver:"));
            for (const db::DatabaseDriver *driver : db::DriverRegistry::drivers()) {
                say(QStringLiteral("  %1: %2").arg(driver->name(), driver->keys().join(QStringLiteral(", "))));
            }
            return 0;
        }
        if (command == QStringLiteral("--version") && arguments.size() == 1) {
            say(QStringLiteral("reportpad-db " REPORTPAD_VERSION));
            return 0;
        }
        if (command == QStringLiteral("list") && arguments.size() == 1) {
            return list();
        }
        // Has to come before the plain set: "set a driver=postgresql" also has three arguments and
        // would be taken for a path. A file whose name starts with driver= must therefore be given
        // as ./driver=x.
        if (command == QStringLiteral("set") && arguments.size() >= 3
            && arguments.at(2).startsWith(QStringLiteral("driver="), Qt::CaseInsensitive)) {
            return setWithSettings(arguments.at(1), arguments.mid(2));
        }
        if (command == QStringLiteral("set") && arguments.size() == 3) {
            return set(arguments.at(1), arguments.at(2));
        }
        if (command == QStringLiteral("init") && arguments.size() == 1) {
            say(DefaultDatabase::init());
            return 0;
        }
        if (command == QStringLiteral("watch") && (arguments.size() == 2
                                                   || (arguments.size() == 3
                                                       && arguments.at(2) == QStringLiteral("--remove")))) {
            // A third argument can only be --remove at this point, so the count alone gives the
            // flag: 2 adds the trigger, 3 removes it.
            return watch(arguments.at(1), arguments.size() == 3);
        }
        if (command == QStringLiteral("password") && arguments.size() == 2) {
            return password(arguments.at(1));
        }
        if (command == QStringLiteral("password") && arguments.size() == 3 && arguments.at(1) == QStringLiteral("--forget")) {
            return forget(arguments.at(2));
        }
        // The names below repeat the commands tested above, so that a wrong count gets a message
        // of its own. A new command has to be added here too, or a wrong count would be reported
        // as an unknown command.
        if (command.isEmpty()) {
            complain(QCoreApplication::translate("reportpad-db", "no command given; see reportpad-db --help"));
        } else if (command == QStringLiteral("list") || command == QStringLiteral("set") || command == QStringLiteral("init")
                   || command == QStringLiteral("watch") || command == QStringLiteral("password")) {
            complain(QCoreApplication::translate("reportpad-db",
                                                 "wrong number of arguments for '%1'; see reportpad-db --help")
                         .arg(command));
        } else {
            complain(QCoreApplication::translate("reportpad-db", "unknown command '%1'; see reportpad-db --help")
                         .arg(command));
        }
        return 1;
    } catch (const db::Keyring::Unavailable &error) {
        // The library's own words are for whoever looks into the desktop's session.
        complain(error.noService() ? QStringLiteral("%1 (%2)").arg(error.message(), error.detail()) : error.message());
        return 1;
    } catch (const Exception &error) {
        // complain() adds the program's prefix and the escaping, so the messages of thrown
        // exceptions need neither.
        complain(error.message());
        return 1;
    }
}
