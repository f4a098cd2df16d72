#include "AliasConfig.h"
#include "EDatabaseError.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString file = QStringLiteral("/etc/reportpad/databases.ini");

QString errorOf(const QByteArray &text)
{
    try {
        db::AliasConfig::parse(text, file);
    } catch (const EConfigError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

struct ParseCase {
    const char *name;
    QByteArray text;
    QString error;  // after "<file>, "
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfigErrors : public ::testing::TestWithParam<ParseCase> {
};

TEST_P(ConfigErrors, NameTheFileAndTheLine)
{
    EXPECT_EQ(errorOf(GetParam().text), file + QStringLiteral(", ") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigErrors,
    ::testing::Values(
        ParseCase{"Malformed", "[a]\npath=x\n\ngarbage\n",
                  QStringLiteral("line 4: malformed line \"garbage\"; expected [alias], key=value or a comment")},
        ParseCase{"KeyWithoutName", "[a]\n=x\n",
                  QStringLiteral("line 2: malformed line \"=x\"; expected [alias], key=value or a comment")},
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
                  QStringLiteral("line 2: unknown driver 'mysql' for alias 'a'; the only driver is sqlite")},
        ParseCase{"SectionWithoutPath", "[a]\npath=x\n[b]\ndriver=sqlite\n", QStringLiteral("line 3: alias 'b' has no path")},
        ParseCase{"LastSectionWithoutPath", "[a]\n", QStringLiteral("line 1: alias 'a' has no path")},
        ParseCase{"EmptyPath", "[a]\npath=  \n", QStringLiteral("line 2: the path of alias 'a' is empty")},
        ParseCase{"KeyOutsideSection", "# aliases\npath=x\n[a]\npath=y\n",
                  QStringLiteral("line 2: key 'path' is outside any [alias] section")},
        ParseCase{"EmptySectionName", "[ ]\npath=x\n", QStringLiteral("line 1: the alias name in \"[ ]\" is empty")},
        ParseCase{"NotUtf8", "[a]\npath=\xff\xfe\n", QStringLiteral("line 2: the line is not valid UTF-8 text")},
        ParseCase{"ControlCharactersShownReadably", "[a]\npath=x\n\x01\x02 bad\n",
                  QStringLiteral("line 3: malformed line \"?? bad\"; expected [alias], key=value or a comment")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AliasConfig, ReadsCommentsBlankLinesLineEndsAndRelativePaths)
{
    const db::AliasConfig config = db::AliasConfig::parse(
        "\xEF\xBB\xBF# aliases\r\n; another comment\r\n\r\n  [报表]  \r\n  path = 报表.sqlite \r\n"
        "[abs]\nDriver = SQLite\nPATH=/srv/data/../abs.sqlite\n[up]\npath=../up.sqlite",
        file);
    ASSERT_EQ(config.aliases().size(), 3u);
    const db::AliasEntry &layout = config.resolve(QStringLiteral("报表"));
    EXPECT_EQ(layout.path, QStringLiteral("/etc/reportpad/报表.sqlite"));
    EXPECT_EQ(layout.driver, QStringLiteral("sqlite"));
    EXPECT_EQ(layout.line, 4);
    EXPECT_EQ(config.resolve(QStringLiteral("ABS")).path, QStringLiteral("/srv/abs.sqlite"));
    EXPECT_EQ(config.resolve(QStringLiteral("up")).path, QStringLiteral("/etc/up.sqlite"));
    try {
        config.resolve(QStringLiteral("other"));
        FAIL() << "no error";
    } catch (const EConfigError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Alias 'other' is not defined in the alias configuration file ") + file);
    }
}

TEST(AliasConfig, DefaultPathFollowsTheEnvironment)
{
    const QByteArray savedConfig = qgetenv("REPORTPAD_DB_CONFIG");
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("REPORTPAD_DB_CONFIG");
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/home/someone/.config/reportpad/databases.ini"));
    qputenv("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/xdg/reportpad/databases.ini"));
    qputenv("REPORTPAD_DB_CONFIG", "/elsewhere/my.ini");
    EXPECT_EQ(db::AliasConfig::defaultPath(), QStringLiteral("/elsewhere/my.ini"));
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
    const QString path = dir.filePath(QStringLiteral("sub/databases.ini"));
    db::AliasConfig config = db::AliasConfig::fromFileOrEmpty(path);
    EXPECT_TRUE(config.aliases().empty());
    config.setAlias(QStringLiteral("one"), QStringLiteral("/a/one.sqlite"));
    config.save();
    config = db::AliasConfig::parse("# keep me\n[报表]\ndriver=sqlite\n; and me\n  Path = old.sqlite\n\n[two]\npath=/t\n", path);
    config.setAlias(QStringLiteral("报表"), QStringLiteral("/new/报表.sqlite"));
    config.setAlias(QStringLiteral("three"), QStringLiteral("3.sqlite"));
    EXPECT_EQ(config.text(), QByteArray("# keep me\n[报表]\ndriver=sqlite\n; and me\npath=/new/报表.sqlite\n\n[two]\npath=/t\n"
                                        "\n[three]\ndriver=sqlite\npath=3.sqlite\n"));
    config.save();
    const db::AliasConfig read = db::AliasConfig::fromFile(path);
    EXPECT_EQ(read.resolve(QStringLiteral("报表")).path, QStringLiteral("/new/报表.sqlite"));
    EXPECT_EQ(read.resolve(QStringLiteral("three")).path, dir.filePath(QStringLiteral("sub/3.sqlite")));
    EXPECT_EQ(read.aliases().size(), 3u);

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
    QRandomGenerator random(20240601);
    const QByteArray pieces[] = {"[", "]", "=", "\n", "\r", "#", ";", "path", "driver", "sqlite", "报表", " ",
                                 "\xff", "\xe6\x8a", "\0", "a", "[a]\npath=x\n"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i) {
            text += random.bounded(4) == 0 ? QByteArray(1, char(random.bounded(256)))
                                           : pieces[random.bounded(int(std::size(pieces)))];
        }
        try {
            db::AliasConfig::parse(text, file);
        } catch (const EConfigError &error) {
            EXPECT_TRUE(error.message().startsWith(file)) << error.message().toStdString();
        }
    }
}

} // namespace
