// Files the user may not write or read: a write-protected database can be browsed but not
// changed, and the refusal names the table, the file and the alias, with the file's bytes left
// as they were; an unreadable alias configuration stops the table from opening with one error
// naming the configuration file, and nothing is made on disk.
//
// Root may write any file whatever its mode, so as root the writer runs as the user nobody
// (the temporary folder opened up for it); as anyone else it runs as ourselves.
#include "WriterProcess.h"

#include "LayoutDatabase.h"
#include "LayoutTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <utility>

#include <pwd.h>
#include <unistd.h>

using testsupport::LayoutDatabase;

namespace {

constexpr QFileDevice::Permissions mode0444 = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions mode0644 = mode0444 | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions mode0555 = mode0444 | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                              | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions mode0755 = mode0555 | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions mode0777 = mode0755 | QFileDevice::WriteGroup | QFileDevice::WriteOther;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether a user who is neither the owner nor in the group can get to `path` (every folder on
// the way searchable) and, for the program, run it.
bool reachableByOthers(const QString &path, QFileDevice::Permissions needed)
{
    QFileInfo info(path);
    if (!info.exists() || !(info.permissions() & needed)) {
        return false;
    }
    for (QDir folder = info.absoluteDir(); !folder.isRoot(); folder.cdUp()) {
        if (!(QFileInfo(folder.absolutePath()).permissions() & QFileDevice::ExeOther)) {
            return false;
        }
    }
    return true;
}

std::string text(const QStringList &lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

class Permissions : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (nobody == nullptr) {
                GTEST_SKIP() << "running as root, and there is no user 'nobody' to run the writer as, "
                                "so a write-protected file cannot be shown";
            }
            const QString writerPath = QString::fromUtf8(RELIABILITY_WRITER);
            if (!reachableByOthers(writerPath, QFileDevice::ExeOther)
                || !reachableByOthers(QFileInfo(m_database.folder()).absolutePath(), QFileDevice::ExeOther)) {
                GTEST_SKIP() << "running as root, and the user nobody cannot get to the writer "
                             << writerPath.toStdString() << " or into the folder for temporary files "
                             << QFileInfo(m_database.folder()).absolutePath().toStdString();
            }
            m_nobody = std::make_pair(nobody->pw_uid, nobody->pw_gid);
        }
    }

    void TearDown() override
    {
        // Give the files back to ourselves, so that the temporary folder can be removed.
        QFile::setPermissions(m_database.folder(), mode0755);
        QFile::setPermissions(m_database.databasePath(), mode0644);
        QFile::setPermissions(m_database.configPath(), mode0644);
    }

    bool asNobody() const { return m_nobody.has_value(); }

    // Writable: by anyone, nobody included; otherwise by root alone.
    void protectFolder(bool writable)
    {
        ASSERT_TRUE(QFile::setPermissions(m_database.folder(), writable ? mode0777 : mode0555));
    }

    void protectFile(const QString &path, QFileDevice::Permissions permissions)
    {
        ASSERT_TRUE(QFile::setPermissions(path, permissions)) << path.toStdString();
    }

    // When we are not root, the writer is us: a mode the file system ignores cannot show the case.
    bool modeIgnored(const QString &path, int access) const
    {
        return !asNobody() && ::access(QFile::encodeName(path).constData(), access) == 0;
    }

    std::unique_ptr<WriterProcess> writer(const QString &mode)
    {
        auto process = std::make_unique<WriterProcess>(QStringList{m_database.configPath(), mode});
        if (m_nobody) {
            process->runAs(m_nobody->first, m_nobody->second);
        }
        return process;
    }

    LayoutDatabase m_database{LayoutTable::sampleRows()};
    std::optional<std::pair<uid_t, gid_t>> m_nobody;
};

// --- a write-protected database --------------------------------------------------------------

struct ReadOnlyCase {
    const char *name;
    bool wal;             // the file switched to WAL mode by its user, else the shell's rollback journal
    bool folderWritable;  // whether the folder can take a journal, -wal or -shm file
};

class ReadOnlyDatabase : public Permissions, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyDatabase, BrowsesButRefusesEveryChangeNamingTheFileAndLeavesItsBytes)
{
    const ReadOnlyCase &param = GetParam();
    if (param.wal) {
        m_database.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    ASSERT_EQ(m_database.storedJournalMode().toStdString(), std::string(param.wal ? "wal" : "rollback"));
    // What the writer should see, read before anything is protected.
    const QList<QVariantList> rows = m_database.query(QStringLiteral("SELECT ID, \"内容\" FROM item ORDER BY ID"));
    ASSERT_FALSE(rows.isEmpty());
    QStringList keys;
    for (const QVariantList &row : rows) {
        keys.append(row.value(0).toString());
    }

    ASSERT_NO_FATAL_FAILURE(protectFile(m_database.databasePath(), mode0444));
    ASSERT_NO_FATAL_FAILURE(protectFile(m_database.configPath(), mode0444));
    ASSERT_NO_FATAL_FAILURE(protectFolder(param.folderWritable));
    if (modeIgnored(m_database.databasePath(), W_OK)
        || (!param.folderWritable && modeIgnored(m_database.folder(), W_OK))) {
        GTEST_SKIP() << "the file system lets us write a file or folder of mode 0444/0555, and we are not "
                        "root, so a write-protected database cannot be made";
    }
    const QByteArray before = contents(m_database.databasePath());
    const QStringList filesBefore = listing(m_database.folder());

    auto probe = writer(QStringLiteral("probe"));
    ASSERT_TRUE(probe->start()) << probe->error().toStdString();
    ASSERT_TRUE(probe->waitForExit(30000)) << probe->describe().toStdString();
    ASSERT_EQ(probe->exitCode(), 0) << probe->describe().toStdString();

    const QString why = QStringLiteral("Table 'item' is read-only: the database file %1 of alias '%2' cannot be written")
                            .arg(m_database.databasePath(), LayoutTable::alias());
    const QStringList expected{
        QStringLiteral("ready"),
        QStringLiteral("rows ") + keys.join(QLatin1Char(',')),
        QStringLiteral("last %1 %2").arg(rows.constLast().value(0).toString(), rows.constLast().value(1).toString()),
        QStringLiteral("can modify no"),
        QStringLiteral("edit refused: ") + why,
        QStringLiteral("state Browse"),
        QStringLiteral("append refused: ") + why,
        QStringLiteral("state Browse"),
    };
    EXPECT_EQ(text(probe->lines()), text(expected)) << probe->describe().toStdString();

    EXPECT_TRUE(contents(m_database.databasePath()) == before) << "the database file's bytes changed";
    const QStringList filesAfter = listing(m_database.folder());
    if (!param.folderWritable) {
        EXPECT_EQ(filesAfter, filesBefore) << "files appeared in a write-protected folder: " << text(filesAfter);
    }
    // SQLite may make a -shm (and an empty -wal) to read a WAL file where it can; a row in the
    // -wal would be a write the database file does not show yet.
    const QFileInfo wal(m_database.databasePath() + QStringLiteral("-wal"));
    EXPECT_TRUE(!wal.exists() || wal.size() == 0) << "the -wal file holds " << wal.size() << " bytes";
    EXPECT_FALSE(filesAfter.contains(QFileInfo(m_database.databasePath()).fileName() + QStringLiteral("-journal")))
        << text(filesAfter);
}

INSTANTIATE_TEST_SUITE_P(Reliability, ReadOnlyDatabase,
                         ::testing::Values(ReadOnlyCase{"WalFolderWritable", true, true},
                                           ReadOnlyCase{"WalFolderReadOnly", true, false},
                                           ReadOnlyCase{"JournalFolderWritable", false, true},
                                           ReadOnlyCase{"JournalFolderReadOnly", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- an unreadable configuration -------------------------------------------------------------

TEST_F(Permissions, UnreadableConfigurationStopsTheOpenNamingTheFileAndMakesNothing)
{
    ASSERT_NO_FATAL_FAILURE(protectFile(m_database.configPath(), {}));
    // Writable, so that anything the writer made would show.
    ASSERT_NO_FATAL_FAILURE(protectFolder(true));
    if (modeIgnored(m_database.configPath(), R_OK)) {
        GTEST_SKIP() << "the file system lets us read a file of mode 0000, and we are not root, so an "
                        "unreadable configuration cannot be made";
    }
    const QByteArray before = contents(m_database.databasePath());
    const QStringList filesBefore = listing(m_database.folder());

    auto probe = writer(QStringLiteral("probe"));
    ASSERT_TRUE(probe->start()) << probe->error().toStdString();
    ASSERT_TRUE(probe->waitForExit(30000)) << probe->describe().toStdString();

    EXPECT_EQ(probe->exitCode(), 1) << probe->describe().toStdString();
    EXPECT_TRUE(probe->lines().isEmpty()) << "the table opened or said more: " << probe->describe().toStdString();
    const QStringList errors = probe->standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 1) << probe->describe().toStdString();
    EXPECT_TRUE(errors.first().startsWith(
        QStringLiteral("error The alias configuration file %1 cannot be read: ").arg(m_database.configPath())))
        << probe->describe().toStdString();

    EXPECT_EQ(listing(m_database.folder()), filesBefore) << text(listing(m_database.folder()));
    EXPECT_TRUE(contents(m_database.databasePath()) == before) << "the database file's bytes changed";
}
