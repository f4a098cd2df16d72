#include "TableFixture.h"

#include "AliasConfig.h"
#include "SqliteConnection.h"
#include "DefaultDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The first start decides from the environment and the files in it; each case gets a home of
// its own and the caller's variables back afterwards.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : variables) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
        qputenv("HOME", QFile::encodeName(home.path()));
    }

    void TearDown() override
    {
        for (const auto &[name, value] : saved) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

    QString configPath() const { return home.filePath(QStringLiteral(".config/reportpad/databases.ini")); }
    QString databasePath() const { return home.filePath(QStringLiteral(".local/share/reportpad/报表.sqlite")); }

    void write(const QString &path, const QByteArray &text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text);
    }

    static QByteArray digest(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }

    // Every file under the home, relative to it.
    QStringList files() const
    {
        QStringList found;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found.append(QDir(home.path()).relativeFilePath(it.next()));
        }
        found.sort();
        return found;
    }

    static constexpr const char *variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "REPORTPAD_DB_CONFIG"};
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved;
    QTemporaryDir home;
};

TEST_F(FirstStart, WithoutAConfigurationMakesTheDefaultDatabaseAndItsAlias)
{
    EXPECT_TRUE(DefaultDatabase::initOnFirstStart());

    EXPECT_EQ(files(), QStringList({QStringLiteral(".config/reportpad/databases.ini"),
                                    QStringLiteral(".local/share/reportpad/报表.sqlite")}));
    EXPECT_EQ(db::AliasConfig::fromFile(configPath()).resolve(QStringLiteral("报表")).setting(QStringLiteral("path")), databasePath());
    db::SqliteConnection connection(databasePath(), db::SqliteConnection::Mode::Existing);
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT count(*) FROM item")).toInt(),
              int(LayoutTable::sampleRows().size()));

    // The next start finds the configuration and leaves everything as it is.
    const QByteArray config = digest(configPath());
    const QByteArray data = digest(databasePath());
    EXPECT_FALSE(DefaultDatabase::initOnFirstStart());
    EXPECT_EQ(digest(configPath()), config);
    EXPECT_EQ(digest(databasePath()), data);
}

TEST_F(FirstStart, FollowsTheXdgFolders)
{
    const QString config = home.filePath(QStringLiteral("cfg"));
    const QString data = home.filePath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    EXPECT_TRUE(DefaultDatabase::initOnFirstStart());

    EXPECT_EQ(files(), QStringList({QStringLiteral("cfg/reportpad/databases.ini"), QStringLiteral("data/reportpad/报表.sqlite")}));
    EXPECT_EQ(db::AliasConfig::fromFile(config + QStringLiteral("/reportpad/databases.ini")).resolve(QStringLiteral("报表")).setting(QStringLiteral("path")),
              data + QStringLiteral("/reportpad/报表.sqlite"));
}

// A database left by an earlier start (the configuration lost, say) is the user's data: it is
// registered again, never replaced by the sample rows.
TEST_F(FirstStart, RegistersADatabaseLeftFromBeforeWithoutTouchingIt)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(databasePath()).absolutePath()));
    LayoutRow mine;
    mine.item = QStringLiteral("内容");
    mine.com = 7;
    LayoutTable::createLayoutDatabase(databasePath(), {mine});
    const QByteArray before = digest(databasePath());

    EXPECT_TRUE(DefaultDatabase::initOnFirstStart());

    EXPECT_EQ(digest(databasePath()), before);
    EXPECT_EQ(db::AliasConfig::fromFile(configPath()).resolve(QStringLiteral("报表")).setting(QStringLiteral("path")), databasePath());
}

// A link at the database's place whose target is gone (a disk not mounted, a share moved) is
// the user's: the first start refuses it naming the place, and nothing is made where the link
// points, nor a configuration that would name it.
TEST_F(FirstStart, NeverWritesThroughADanglingLinkAtTheDatabasesPlace)
{
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    const QString target = elsewhere + QStringLiteral("/报表.sqlite");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(databasePath()).absolutePath()));
    ASSERT_TRUE(QFile::link(target, databasePath()));

    const QString error = errorOf([] { DefaultDatabase::initOnFirstStart(); });

    EXPECT_TRUE(error.contains(databasePath())) << error.toStdString();
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList());
    EXPECT_EQ(QFileInfo(databasePath()).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(configPath()));
}

struct LeftAlone {
    const char *name;
    QByteArray config;      // written to the usual configuration file when not empty
    bool explicitVariable;  // REPORTPAD_DB_CONFIG names a file that does not exist
};

void PrintTo(const LeftAlone &c, std::ostream *os)
{
    *os << c.name;
}

class FirstStartLeavesAlone : public FirstStart, public ::testing::WithParamInterface<LeftAlone> {};

// A configuration the user has, with or without the alias, and one named on purpose belong to
// the user: nothing is written, and the engine reports what is missing when the table opens.
TEST_P(FirstStartLeavesAlone, WritesNothing)
{
    const LeftAlone &c = GetParam();
    if (!c.config.isEmpty()) {
        write(configPath(), c.config);
    }
    if (c.explicitVariable) {
        qputenv("REPORTPAD_DB_CONFIG", QFile::encodeName(home.filePath(QStringLiteral("elsewhere/my.ini"))));
    }
    const QStringList before = files();
    const QByteArray config = digest(configPath());

    EXPECT_FALSE(DefaultDatabase::initOnFirstStart());

    EXPECT_EQ(files(), before);
    EXPECT_EQ(digest(configPath()), config);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartLeavesAlone,
    ::testing::Values(LeftAlone{"TheAliasIsDefined", "[报表]\npath=/data/mine.sqlite\n", false},
                      LeftAlone{"OnlyOtherAliases", "[其他]\npath=x.sqlite\n", false},
                      LeftAlone{"AnEmptyFile", "# nothing yet\n", false},
                      LeftAlone{"ExplicitFileMissing", "", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
