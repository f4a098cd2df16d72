/*
 * Checks db::AliasConfig from both ends: text of [alias] and key=value lines goes in, and resolved
 * settings, rewritten text or an exactly worded EConfigError comes out. Many tests hand the text
 * straight to parse with a fixed path that serves messages and relative names, while saving and
 * file types are tried on real files in a temporary folder. The expected strings are whole
 * messages or whole texts, so a change of wording, key order or blank lines in the class must be
 * made here too. Two tests change environment variables, which the whole process shares.
 */
#include "AliasConfig.h"
#include "ServerSettings.h"
#include "EDatabaseError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both the name that messages must begin with and the base of relative paths: path = 报表.sqlite is
// expected to resolve to /etc/reportpad/报表.sqlite, beside this file.
const QString file = QStringLiteral("/etc/reportpad/databases.ini");

// Turns the outcome of a parse into a string that can be compared. An exception of another type is
// not caught here, so it fails the test that called.
QString errorOf(const QByteArray &text)
{
    try {
        db::AliasConfig::parse(text, file);
    } catch (const EConfigError &error) {
        return error.message();
    }
    // Text that is wrongly accepted shows up in the failed comparison as this phrase instead of an
    // empty message.
    return QStringLiteral("(no error)");
}

// The name becomes the last part of the test's name, so it has to be unique in the list and made
// of letters and digits.
struct ParseCase {
    const char *name;
    QByteArray text;
    QString error;  // after "<file>, "
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfigErrors : public ::testing::TestWithParam<ParseCase> {
};

TEST_P(ConfigErrors, NameTheFileAndTheLine)
{
    // The comparison is exact, from the file name to the last word. The second parse runs only on
    // failure, since googletest evaluates the streamed part only then.
    EXPECT_EQ(errorOf(GetParam().text), file + QStringLiteral(", ") + GetParam().error) << errorOf(GetParam().text).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigErrors,
    ::testing::Values(
        ParseCase{"Malformed", "[a]\npath=x\n\ngarbage\n",
                  QStringLiteral("line 4: the line is malformed; expected [alias], key=value or a comment")},
        ParseCase{"KeyWithoutName", "[a]\n=x\n",
                  QStringLiteral("line 2: the line is malformed; expected [alias], key=value or a comment")},
        ParseCase{"DuplicateAlias", "[报表]\npath=x\n[报表]\npath=y\n",
                  QStringLiteral("line 3: alias '报表' is defined twice (first at line 1)")},
        ParseCase{"DuplicateAliasInOtherCase", "[Data]\npath=x\n[data]\npath=y\n",
                  QStringLiteral("line 3: alias 'data' is defined twice (first at line 1)")},
        ParseCase{"DuplicatePath", "[a]\npath=x\npath=y\n", QStringLiteral("line 3: key 'path' is set twice in alias 'a'")},
        ParseCase{"DuplicateDriver", "[a]\ndriver=sqlite\nDRIVER=sqlite\npath=x\n",
                  QStringLiteral("line 3: key 'driver' is set twice in alias 'a'")},
        ParseCase{"UnknownKey", "[a]\npath=x\nuser=me\n",
                  QStringLiteral("line 3: unknown key 'user' in alias 'a'; the keys are driver and path")},
        ParseCase{"UnknownDriver", "[a]\ndriver=mysql\npath=x\n",
                  QStringLiteral("line 2: unknown driver 'mysql' for alias 'a'; the drivers are sqlite and postgresql")},
        ParseCase{"SectionWithoutPath", "[a]\npath=x\n[b]\ndriver=sqlite\n", QStringLiteral("line 3: alias 'b' has no path")},
        ParseCase{"LastSectionWithoutPath", "[a]\n", QStringLiteral("line 1: alias 'a' has no path")},
        ParseCase{"EmptyPath", "[a]\npath=  \n", QStringLiteral("line 2: the path of alias 'a' is empty")},
        ParseCase{"KeyOutsideSection", "# aliases\npath=x\n[a]\npath=y\n",
                  QStringLiteral("line 2: key 'path' is outside any [alias] section")},
        ParseCase{"EmptySectionName", "[ ]\npath=x\n", QStringLiteral("line 1: the alias name is empty")},
        ParseCase{"NotUtf8", "[a]\npath=\xff\xfe\n", QStringLiteral("line 2: the line is not valid UTF-8 text")},
        // The password itself is never repeated.
        ParseCase{"Password", "[a]\ndriver=postgresql\nuser=clerk\nPassword=Hunter2\n",
                  QStringLiteral("line 4: alias 'a' has a password; no password is kept in the alias configuration; "
                                 "put it in ~/.pgpass (or the file PGPASSFILE names), where the PostgreSQL client "
                                 "library finds it")},
        ParseCase{"PathInAServerAlias", "[a]\ndriver=postgresql\npath=x\n",
                  QStringLiteral("line 3: unknown key 'path' in alias 'a'; the keys of a postgresql alias are "
                                 "driver, host, port, dbname, user, sslmode, service, target_session_attrs, schema")},
        ParseCase{"PathBeforeTheServerDriver", "[a]\npath=x\nhost=db1\ndriver=postgresql\n",
                  QStringLiteral("line 2: unknown key 'path' in alias 'a'; the keys of a postgresql alias are "
                                 "driver, host, port, dbname, user, sslmode, service, target_session_attrs, schema")},
        ParseCase{"UnknownKeyInAServerAlias", "[a]\ndriver=postgresql\nsocket=/run\n",
                  QStringLiteral("line 3: unknown key 'socket' in alias 'a'; the keys of a postgresql alias are "
                                 "driver, host, port, dbname, user, sslmode, service, target_session_attrs, schema")},
        // In a sqlite alias, wherever the driver line stands, a server key is just an unknown key.
        ParseCase{"ServerKeyAfterTheSqliteDriver", "[a]\ndriver=sqlite\nhost=db1\npath=x\n",
                  QStringLiteral("line 3: unknown key 'host' in alias 'a'; the keys are driver and path")},
        ParseCase{"ServerKeyBeforeTheSqliteDriver", "[a]\nHost=db1\ndriver=sqlite\npath=x\n",
                  QStringLiteral("line 2: unknown key 'Host' in alias 'a'; the keys are driver and path")},
        ParseCase{"BadServerValueInASqliteAlias", "[a]\npath=x\nport=abc\n",
                  QStringLiteral("line 3: unknown key 'port' in alias 'a'; the keys are driver and path")},
        ParseCase{"PortOutOfRange", "[a]\ndriver=postgresql\nport=70000\n",
                  QStringLiteral("line 3: the port '70000' of alias 'a' is not a number from 1 to 65535")},
        ParseCase{"BadPortBeforeTheDriver", "[a]\nport=x\ndriver=postgresql\n",
                  QStringLiteral("line 2: the port 'x' of alias 'a' is not a number from 1 to 65535")},
        ParseCase{"UnknownSslmode", "[a]\ndriver=postgresql\nsslmode=maybe\n",
                  QStringLiteral("line 3: the sslmode 'maybe' of alias 'a' is not one of disable, allow, prefer, "
                                 "require, verify-ca, verify-full")},
        ParseCase{"EmptyHost", "[a]\ndriver=postgresql\nhost=\n", QStringLiteral("line 3: the host of alias 'a' is empty")},
        ParseCase{"DuplicateServerKey", "[a]\ndriver=postgresql\nuser=x\nUSER=y\n",
                  QStringLiteral("line 4: key 'user' is set twice in alias 'a'")},
        // A malformed line is never quoted: it may be a secret put on the wrong line.
        ParseCase{"MalformedLineNotRepeated", "[a]\npath=x\nhunter2 \x01\x02\n", QStringLiteral("line 3: the line is malformed; expected [alias], key=value or a comment")},
        // What is named comes escaped, so that no terminal or log takes it for a command.
        ParseCase{"ControlCharactersShownReadably", "[a\x1b[2J]\npath=x\n\x1b]0;t\x07=1\n",
                  QStringLiteral("line 3: unknown key '\\x1b]0;t\\x07' in alias 'a\\x1b[2J'; the keys are driver and "
                                 "path")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AliasConfig, ReadsCommentsBlankLinesLineEndsAndRelativePaths)
{
    // One text mixes a byte order mark, CRLF and LF line ends, spaces around names and values,
    // keys and a driver in mixed case, and a last line without a line end.
    const db::AliasConfig config = db::AliasConfig::parse(
        "\xEF\xBB\xBF# aliases\r\n; another comment\r\n\r\n  [报表]  \r\n  path = 报表.sqlite \r\n"
        "[abs]\nDriver = SQLite\nPATH=/srv/data/../abs.sqlite\n[up]\npath=../up.sqlite",
        file);
    ASSERT_EQ(config.aliases().size(), 3u);
    const db::AliasEntry &layout = config.resolve(QStringLiteral("报表"));
    EXPECT_EQ(layout.setting(QStringLiteral("path")), QStringLiteral("/etc/reportpad/报表.sqlite"));
    EXPECT_EQ(layout.driver, QStringLiteral("sqlite"));
    EXPECT_EQ(layout.line, 4);
    // Lookup ignores case, and an absolute path is tidied too: /srv/data/../abs.sqlite loses
    // data/.. and becomes /srv/abs.sqlite.
    EXPECT_EQ(config.resolve(QStringLiteral("ABS")).setting(QStringLiteral("path")), QStringLiteral("/srv/abs.sqlite"));
    EXPECT_EQ(config.resolve(QStringLiteral("up")).setting(QStringLiteral("path")), QStringLiteral("/etc/up.sqlite"));
    try {
        config.resolve(QStringLiteral("other"));
        // FAIL returns from the test at once, so a lookup that finds something unexpected cannot
        // pass by skipping the handler.
        FAIL() << "no error";
    } catch (const EConfigError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Alias 'other' is not defined in the alias configuration file ") + file);
    }
}

TEST(AliasConfig, ReadsServerAliasesWithWhatLibpqIsToBeTold)
{
    // Three degrees of detail: an alias with six keys besides the driver, one that names just a
    // service, and one with nothing but its driver. Keys may stand before the driver line, as host
    // does here.
    const db::AliasConfig config = db::AliasConfig::parse(
        "[服务器]\nhost=db1.example.org\nDriver=PostgreSQL\nPORT=5433\ndbname=报表\nuser=clerk\nsslmode=verify-full\n"
        "[svc]\ndriver=postgresql\nservice=layouts\n[bare]\ndriver=postgresql\n",
        file);
    const db::AliasEntry &full = config.resolve(QStringLiteral("服务器"));
    EXPECT_EQ(full.driver, QStringLiteral("postgresql"));
    // Asking for a key the alias does not have gives an empty string and no exception.
    EXPECT_TRUE(full.setting(QStringLiteral("path")).isEmpty());
    // The settings are compared as one object, so a value that turned up in a field left unset
    // here would fail the test as well.
    db::ServerSettings expected;
    expected.host = QStringLiteral("db1.example.org");
    expected.port = QStringLiteral("5433");
    expected.dbname = QStringLiteral("报表");
    expected.user = QStringLiteral("clerk");
    expected.sslmode = QStringLiteral("verify-full");
    EXPECT_EQ(db::ServerSettings::of(full), expected);
    // The description begins with the driver and lists the given settings as key=value. What is
    // not given is left out entirely, which is why the alias bare comes down to the single word
    // postgresql.
    EXPECT_EQ(full.target(),
              QStringLiteral("postgresql host=db1.example.org port=5433 dbname=报表 user=clerk sslmode=verify-full"));
    EXPECT_EQ(config.resolve(QStringLiteral("svc")).target(), QStringLiteral("postgresql service=layouts"));
    // Everything left to libpq's environment and defaults.
    EXPECT_EQ(config.resolve(QStringLiteral("bare")).target(), QStringLiteral("postgresql"));
}

// Builds settings with a single value. setValue has to take bad values such as port x without
// complaint, because the refusals below are expected from setDriverAlias and this call stands
// outside their try block.
db::ServerSettings serverWith(const QString &key, const QString &value)
{
    db::ServerSettings settings;
    settings.setValue(key, value);
    return settings;
}

TEST(AliasConfig, SetServerAliasRewritesTheSectionAndKeepsItsComments)
{
    const QString path = QStringLiteral("/etc/reportpad/databases.ini");
    // The section is made awkward on purpose: its comment stands between the driver and the path,
    // so a rewrite that replaced the whole block would lose it.
    db::AliasConfig config =
        db::AliasConfig::parse("# keep me\n[报表]\ndriver=sqlite\n; and me\npath=old.sqlite\n\n[two]\npath=/t\n", path);
    db::ServerSettings server;
    server.host = QStringLiteral("db1");
    server.dbname = QStringLiteral("layouts");
    server.user = QStringLiteral("clerk");
    // Changing the driver drops the old path line and puts the new keys right after the driver
    // line, which moves the comment below them. The blank line before [two] and that section stay
    // as they were.
    config.setDriverAlias(QStringLiteral("报表"), QStringLiteral("postgresql"), server.given());
    EXPECT_EQ(config.text(), QByteArray("# keep me\n[报表]\ndriver=postgresql\nhost=db1\ndbname=layouts\nuser=clerk\n"
                                        "; and me\n\n[two]\npath=/t\n"));
    // The new settings can be resolved at once from the same object, without saving or parsing the
    // text again.
    EXPECT_EQ(db::ServerSettings::of(config.resolve(QStringLiteral("报表"))), server);

    // The way back must clear the server keys: a host left in a sqlite section would be an unknown
    // key at the next read.
    config.setAlias(QStringLiteral("报表"), QStringLiteral("/back/报表.sqlite"));
    // An alias not yet in the file is appended at the end, with one blank line between it and the
    // section before.
    config.setDriverAlias(QStringLiteral("new"), QStringLiteral("postgresql"), serverWith(QStringLiteral("service"), QStringLiteral("layouts")).given());
    EXPECT_EQ(config.text(), QByteArray("# keep me\n[报表]\ndriver=sqlite\npath=/back/报表.sqlite\n; and me\n\n[two]\n"
                                        "path=/t\n\n[new]\ndriver=postgresql\nservice=layouts\n"));

    // Taken after the successful changes, so that the loop can show that a refused change leaves
    // the text exactly as it was.
    const QByteArray before = config.text();
    struct Refusal {
        db::ServerSettings settings;
        QString error;
    };
    // A bad port and a bad sslmode get the parser's own wording behind a prefix that names the
    // alias and the file. The host is refused for another reason: its line break would end the
    // value, and [evil] would be read back as a new section.
    for (const Refusal &r : {
             Refusal{serverWith(QStringLiteral("port"), QStringLiteral("x")),
                     QStringLiteral("Cannot set alias 'new' in %1: the port 'x' of alias 'new' is not a number from 1 to 65535")
                         .arg(path)},
             Refusal{serverWith(QStringLiteral("host"), QStringLiteral("db1\n[evil]")),
                     QStringLiteral("'db1\n[evil]' cannot be written as the host of alias 'new' in %1").arg(path)},
             Refusal{serverWith(QStringLiteral("sslmode"), QStringLiteral("on")),
                     QStringLiteral("Cannot set alias 'new' in %1: the sslmode 'on' of alias 'new' is not one of "
                                    "disable, allow, prefer, require, verify-ca, verify-full")
                         .arg(path)},
         }) {
        try {
            config.setDriverAlias(QStringLiteral("new"), QStringLiteral("postgresql"), r.settings.given());
            // Unlike FAIL, this records the failure and goes on, so the remaining refusals are
            // still tried.
            ADD_FAILURE() << "accepted " << r.error.toStdString();
        } catch (const EConfigError &error) {
            EXPECT_EQ(error.message(), r.error);
        }
        EXPECT_EQ(config.text(), before);
    }
}

TEST(AliasConfig, ATildeSlashMeansTheHomeFolder)
{
    const QByteArray savedHome = qgetenv("HOME");
    // A fixed home folder makes the expected paths the same for whoever runs the test.
    qputenv("HOME", "/home/someone");
    // Just a leading ~/ is expanded, and .. is resolved after that: ~/../shared/x.sqlite becomes
    // /home/someone/../shared/x.sqlite and then /home/shared/x.sqlite. In the case that starts
    // with a colon and a control character, the odd first folder is cancelled by the .. behind it,
    // which leaves b.sqlite in the configuration's folder.
    const struct {
        const char *written;
        const char *resolved;
    } cases[] = {
        {"~/data/报表.sqlite", "/home/someone/data/报表.sqlite"},
        {"~/../shared/x.sqlite", "/home/shared/x.sqlite"},
        {"~other/x.sqlite", "/etc/reportpad/~other/x.sqlite"}, // not ~/: an ordinary relative name
        {"~", "/etc/reportpad/~"},
        {"data/~/x.sqlite", "/etc/reportpad/data/~/x.sqlite"},
        // A leading colon is an ordinary name too, not a resource of the program's.
        {":x.sqlite", "/etc/reportpad/:x.sqlite"},
        {":\x01~/../b.sqlite", "/etc/reportpad/b.sqlite"},
        {"/srv/../data/x.sqlite", "/data/x.sqlite"},
    };
    for (const auto &c : cases) {
        const db::AliasConfig config =
            db::AliasConfig::parse(QByteArray("[a]\npath=") + c.written + "\n", file);
        EXPECT_EQ(config.resolve(QStringLiteral("a")).setting(QStringLiteral("path")), QString::fromUtf8(c.resolved)) << c.written;
    }
    qputenv("HOME", savedHome);
}

TEST(AliasConfig, DefaultPathFollowsTheEnvironment)
{
    const QByteArray savedConfig = qgetenv("REPORTPAD_DB_CONFIG");
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // The variables are set from the weakest to the strongest and the earlier ones stay set, so
    // each check shows that the newest one wins: first HOME with .config, then XDG_CONFIG_HOME,
    // then REPORTPAD_DB_CONFIG.
    qputenv("HOME", "/home/someone");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("REPORTPAD_DB_CONFIG");
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/home/someone/.config/reportpad/databases.ini"));
    qputenv("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/xdg/reportpad/databases.ini"));
    qputenv("REPORTPAD_DB_CONFIG", "/elsewhere/my.ini");
    // This variable names the file itself; no reportpad/databases.ini is added to it, as it is to
    // the other two.
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/elsewhere/my.ini"));
    // qgetenv gives a null array for a variable that is not set. Such a variable must be removed
    // again, because setting it to an empty value would leave it defined for later tests.
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("REPORTPAD_DB_CONFIG", savedConfig);
    restore("XDG_CONFIG_HOME", savedXdg);
    restore("HOME", savedHome);
}

TEST(AliasConfig, SetAliasKeepsOtherLinesAndSavesWhatItWouldRead)
{
    QTemporaryDir dir;
    // The folder sub does not exist yet, so the first save has to create it, and fromFileOrEmpty
    // has to take the missing file as a configuration without aliases.
    const QString path = dir.filePath(QStringLiteral("sub/databases.ini"));
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(path);
    EXPECT_TRUE(config.aliases().empty());
    config.setAlias(QStringLiteral("one"), QStringLiteral("/a/one.sqlite"));
    config.save();
    // Replaces the object in memory while the file still holds alias one. The later save writes
    // this text over the file and merges nothing.
    config = db::AliasConfig::parse("# keep me\n[报表]\ndriver=sqlite\n; and me\n  Path = old.sqlite\n\n[two]\npath=/t\n", path);
    // The path line is rewritten where it stands, below the comment, and its indentation, capital
    // letter and spaces give way to the plain key=value form.
    config.setAlias(QStringLiteral("报表"), QStringLiteral("/new/报表.sqlite"));
    config.setAlias(QStringLiteral("three"), QStringLiteral("3.sqlite"));
    // A relative path is written as it was given; it becomes a full path when it is read, as the
    // check on alias three shows with sub/3.sqlite.
    EXPECT_EQ(config.text(), QByteArray("# keep me\n[报表]\ndriver=sqlite\n; and me\npath=/new/报表.sqlite\n\n[two]\npath=/t\n"
                                        "\n[three]\ndriver=sqlite\npath=3.sqlite\n"));
    config.save();
    const db::AliasConfig read = db::AliasConfig::fromFile(path);
    EXPECT_EQ(read.resolve(QStringLiteral("报表")).setting(QStringLiteral("path")), QStringLiteral("/new/报表.sqlite"));
    EXPECT_EQ(read.resolve(QStringLiteral("three")).setting(QStringLiteral("path")), dir.filePath(QStringLiteral("sub/3.sqlite")));
    // The aliases are 报表, two and three. Alias one is gone with the file's former contents.
    EXPECT_EQ(read.aliases().size(), 3u);

    // Names and paths that would not read back as written: a line break splits the line in two,
    // and a closing bracket ends the section name too early.
    for (const auto &[name, target] : {std::pair{QStringLiteral("a\nb"), QStringLiteral("/x")},
                                       std::pair{QStringLiteral("a]"), QStringLiteral("/x")},
                                       std::pair{QStringLiteral("ok"), QStringLiteral("/x\n[evil]")},
                                       std::pair{QStringLiteral(""), QStringLiteral("/x")}}) {
        EXPECT_THROW(config.setAlias(name, target), EConfigError) << name.toStdString();
    }
}

// Arbitrary bytes never crash the reader or hang it: it accepts or raises EConfigError.
TEST(AliasConfig, ArbitraryBytesGiveAConfigurationOrAConfigError)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    // Fragments of the syntax let random text get past the first line check and into sections,
    // keys and drivers. \xff and the cut-off sequence \xe6\x8a are not valid UTF-8.
    const QByteArray pieces[] = {"[", "]", "=", "\n", "\r", "#", ";", "path", "driver", "sqlite", "报表", " ",
                                 "\xff", "\xe6\x8a", "\0", "a", "[a]\npath=x\n"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // bounded leaves out its upper limit, so a text has 0 to 39 pieces and the empty text is
        // among the candidates.
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i) {
            // About one piece in four is a single byte of any value, NUL included; the rest come
            // from the list.
            text += random.bounded(4) == 0 ? QByteArray(1, char(random.bounded(256)))
                                           : pieces[random.bounded(int(std::size(pieces)))];
        }
        try {
            db::AliasConfig::parse(text, file);
        } catch (const EConfigError &error) {
            // Whatever the error, the message must begin with the file's name. Exceptions of other
            // types are not caught and fail the test.
            EXPECT_TRUE(error.message().startsWith(file)) << error.message().toStdString();
        }
    }
}

} // namespace

namespace {

// A named pipe, a device (through a symlink) and a plain file behind a symlink at the
// configuration's path: the first two are refused at once with a sentence, the last is read.
// Should the reader block on the pipe, the test opens the pipe's other end to let it go and
// fails, rather than hang.
TEST(AliasConfigFile, OnlyARegularFileIsReadAndNothingElseBlocks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << std::strerror(errno);
    const QString device = dir.filePath(QStringLiteral("device.ini"));
    // Reading /dev/zero has no end, so the refusal has to come before the contents are read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    {
        // The inner block closes the file, and so flushes it, before it is read through the link.
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[报表]\npath=x.sqlite\n");
    }
    const QString linked = dir.filePath(QStringLiteral("linked.ini"));
    ASSERT_TRUE(QFile::link(plain, linked));

    // Runs the read on a thread of its own and gives back either the first alias name or the error
    // message. launch::async is needed: a deferred task would not start until get or wait, and
    // wait_for could not time it. The path is captured by copy because the thread may outlast the
    // caller's argument.
    const auto read = [](const QString &path) {
        return std::async(std::launch::async, [path] {
            try {
                const db::AliasConfig config = db::AliasConfig::fromFile(path);
                return config.aliases().empty() ? QStringLiteral("(no aliases)") : config.aliases().begin()->first;
            } catch (const EConfigError &error) {
                return error.message();
            }
        });
    };
    auto fromPipe = read(pipe);
    if (fromPipe.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // O_NONBLOCK keeps this open from hanging too if no reader has the pipe open. Closing the
        // writing end then gives a waiting reader the end of the file.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        fromPipe.wait();
        FAIL() << "reading a named pipe blocked";
    }
    // The message names the path that was asked for, so for the device it must show the link and
    // not /dev/zero.
    const QString refusal = QStringLiteral("The alias configuration file %1 is not a regular file (it is a named pipe, "
                                           "a device or a socket); it is read only from a plain file");
    EXPECT_EQ(fromPipe.get(), refusal.arg(pipe));
    auto fromDevice = read(device);
    ASSERT_EQ(fromDevice.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a device was read";
    EXPECT_EQ(fromDevice.get(), refusal.arg(device));
    EXPECT_EQ(read(linked).get(), QStringLiteral("报表"));
}

} // namespace
