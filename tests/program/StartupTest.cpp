/*
 * Runs the whole program inside the test process, from start-up to exit, and checks its exit code,
 * error boxes, windows and database file. A test prepares a layout database and an alias
 * configuration, exports the configuration to the environment, and then calls runStartup, which
 * returns only when the program has ended. Steps on the running program are therefore queued with
 * timers beforehand, and a step that has to act during a preview is queued before the click that
 * opens it. A start that fails must give exit code 1 and exactly one application error, while an
 * ordinary session must end with 0.
 */
#include "ProgramFixture.h"

#include "EventLoopPreviewHost.h"
#include "PageInspector.h"
#include "AliasFile.h"
#include "RunProgram.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {

std::vector<LayoutRow> oneRow()
{
    LayoutRow r;
    r.item = QStringLiteral("内容");
    r.com = 20;
    r.content = QStringLiteral("标题");
    return {r};
}

// Hidden windows are left out, since the report window exists without being shown during a normal
// run.
int visibleTopLevels()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        count += w->isVisible() ? 1 : 0;
    }
    return count;
}

char programName[] = "reportpad";
char *programArgv[] = {programName, nullptr};

class Startup : public testing::Test {
protected:
    int runStartup()
    {
        int argc = 1;
        return forms::runProgram(argc, programArgv, startReportpad);
    }
    RecordingDialogs dialogs;
    forms::ScopedDialogs installed{dialogs};
};

TEST_F(Startup, AMissingAliasShowsOneApplicationErrorNoWindowAndExitsWithOne)
{
    testsupport::LayoutDatabase database(oneRow());
    // A configuration that knows another alias only.
    database.exec(QStringLiteral("SELECT 1"));
    // The alias lookup fails before any database is opened, so the path given here need not exist.
    testsupport::writeAliasFile(database.configPath(), QStringLiteral("其他"), QStringLiteral("x.sqlite"));
    database.exportConfigToEnvironment();

    bool shownDuringStartup = false;
    QTimer probe;
    // A zero-interval timer fires on every pass of an event loop, so it also notices a window that
    // appears and is gone again before runStartup returns. The |= keeps one sighting for good.
    QObject::connect(&probe, &QTimer::timeout, [&] { shownDuringStartup |= visibleTopLevels() > 0; });
    probe.start(0);

    EXPECT_EQ(runStartup(), 1);
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    const QStringList lines = dialogs.applicationErrors.first().text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.applicationErrors.first().text.toStdString();
    // The program runs inside the test executable, so the module named in the box is that file and
    // not the name in argv. What follows "at" is left open; only the text before it and the
    // closing full stop are checked.
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Exception EConfigError in module %1 at ").arg(module))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(u'.'));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("报表"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u'.'));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_FALSE(shownDuringStartup);
    // After a failed start both form pointers must be null, so that nothing can reach a form that
    // is not there.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

// A server alias whose server is not there: one box naming the alias, host and port, and no
// window.
TEST_F(Startup, AServerThatIsDownGivesOneApplicationErrorAndExitCodeOne)
{
    // Only the configuration path of this database is used; its alias is overwritten below with
    // the server's settings.
    testsupport::LayoutDatabase database(oneRow());
    QTemporaryDir nowhere;  // a socket folder no server listens in
    db::ServerSettings unreachable;
    // libpq takes a host that begins with a slash as a socket folder. No port is set, so the
    // message must show PostgreSQL's default, 5432.
    unreachable.host = nowhere.path();
    unreachable.dbname = QStringLiteral("layouts");
    testsupport::writeServerAliasFile(database.configPath(), QStringLiteral("报表"), unreachable);
    database.exportConfigToEnvironment();

    EXPECT_EQ(runStartup(), 1);
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    const QStringList lines = dialogs.applicationErrors.first().text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.applicationErrors.first().text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Exception EDatabaseError in module "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Table2: Cannot reach the PostgreSQL server of alias '报表' at host "
                                                   "%1, port 5432: ")
                                        .arg(nowhere.path())))
        << lines[1].toStdString();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

// A server that refuses the user: one box naming the alias and the user, never the password.
TEST_F(Startup, AUserTheServerRefusesGivesOneApplicationErrorNamingTheUser)
{
    testsupport::ServerLayoutDatabase database(testServer(), oneRow());
    // Roles belong to the whole server and not to one database, so a typist left by another test
    // would make CREATE ROLE fail.
    database.exec(QStringLiteral("DROP ROLE IF EXISTS typist"));
    database.exec(QStringLiteral("CREATE ROLE typist LOGIN PASSWORD 'Right-Horse-7'"));
    db::ServerSettings settings = database.settings();
    settings.user = QStringLiteral("typist");
    db::AliasConfig config = db::AliasConfig::fromFile(database.configPath());
    config.setDriverAlias(LayoutTable::alias(), QStringLiteral("postgresql"), settings.given());
    config.save();
    database.exportConfigToEnvironment();
    // libpq reads this variable when the connection gives no password of its own. It is removed
    // straight after the run, so that later tests do not log in with it.
    qputenv("PGPASSWORD", "Wrong-Horse-8");

    EXPECT_EQ(runStartup(), 1);
    qunsetenv("PGPASSWORD");
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    const QString box = dialogs.applicationErrors.first().text;
    EXPECT_TRUE(box.contains(QStringLiteral("alias '报表'"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("refused user 'typist'"))) << box.toStdString();
    // The word is part of both the role's real password and the wrong one, so this one check
    // catches either of them in the box.
    EXPECT_FALSE(box.contains(QStringLiteral("Horse"))) << box.toStdString();
    EXPECT_EQ(Form1, nullptr);
}

// On a machine where the program was never set up, the box says how to set it up; other
// configuration errors say only what is wrong, where.
struct UnsetCase {
    const char *name;
    const char *config; // the configuration file's text; nullptr: no file
    const char *message; // the start of the box's second line ({config}: the file)
    bool advice;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const UnsetCase &c, std::ostream *os)
{
    *os << c.name;
}

// Startup is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class StartupNotSetUp : public Startup, public testing::WithParamInterface<UnsetCase> {};

TEST_P(StartupNotSetUp, TheMessageSaysWhatToDo)
{
    const UnsetCase &c = GetParam();
    testsupport::LayoutDatabase database(oneRow());
    QFile config(database.configPath());
    // The database has already written a working configuration, so a case either replaces its
    // whole text or deletes the file.
    if (c.config) {
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(c.config);
        config.close();
    } else {
        ASSERT_TRUE(config.remove());
    }
    database.exportConfigToEnvironment();

    EXPECT_EQ(runStartup(), 1);
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    const QStringList lines = dialogs.applicationErrors.first().text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.applicationErrors.first().text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Exception EConfigError in module "))) << lines[0].toStdString();
    // The path is known only once the database exists, so the table of cases holds a placeholder
    // that is filled in here.
    const QString expected = QString::fromUtf8(c.message).replace(QStringLiteral("{config}"), database.configPath());
    EXPECT_TRUE(lines[1].startsWith(expected)) << lines[1].toStdString();
    const QString advice = QStringLiteral(". To make it with a sample layout database, run \"reportpad-db init\"; to "
                                          "use another alias configuration file, set REPORTPAD_DB_CONFIG to its path.");
    // Compares two booleans, so the advice must be present where the case asks for it and absent
    // where it does not.
    EXPECT_EQ(lines[1].endsWith(advice), c.advice) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, StartupNotSetUp,
    testing::Values(
        UnsetCase{"NoConfigurationFile", nullptr, "The alias configuration file {config} does not exist", true},
        UnsetCase{"NoAlias", "[其他]\npath=x.sqlite\n",
                  "Alias '报表' is not defined in the alias configuration file {config}", true},
        UnsetCase{"MalformedLine", "[报表]\npath x.sqlite\n", "{config}, line 2: the line is malformed", false}),
    [](const testing::TestParamInfo<UnsetCase> &info) { return std::string(info.param.name); });

struct BrokenDatabase {
    const char *label;
    const char *sql;      // run on the layout database before start-up; empty: none
    const char *garbage;  // bytes that replace the database file, "<first 1 KiB>" to cut it; empty: none
    const char *expected; // part of the box's second line
};

class StartupOverABrokenDatabase
    : public Startup,
      public testing::WithParamInterface<std::tuple<testsupport::Journal, BrokenDatabase>> {};

// Whatever is wrong with the file, start-up fails with one box that names the place, exit code
// 1, no window, and the file exactly as it was, in either journal mode: the main window opens
// the table before the report window refuses it, and that open must not have written either.
TEST_P(StartupOverABrokenDatabase, FailsNamingThePlaceAndLeavesTheFileAlone)
{
    const auto &[journal, broken] = GetParam();
    testsupport::LayoutDatabase database(oneRow(), journal);
    // Splitting at every semicolon means that no statement may contain one inside a literal.
    // FieldOfAnotherKind, for example, becomes three calls: CREATE TABLE, DROP TABLE and ALTER
    // TABLE.
    for (const QString &statement : QString::fromUtf8(broken.sql).split(u';', Qt::SkipEmptyParts)) {
        database.exec(statement);
    }
    // The QByteArray makes this a comparison of text and not of pointers. Cutting at 1024 bytes
    // keeps SQLite's 100-byte header, so the file still begins like a database although its
    // content is incomplete.
    if (QByteArray(broken.garbage) == "<first 1 KiB>") {
        QFile file(database.databasePath());
        ASSERT_TRUE(file.resize(1024));
    } else if (*broken.garbage) {
        QFile file(database.databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken.garbage);
    }
    auto contents = [&] {
        QFile file(database.databasePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    // Checked before the run too, so that a journal or WAL file found afterwards can only come
    // from start-up.
    ASSERT_EQ(database.otherFiles().join(u' ').toStdString(), "");
    database.exportConfigToEnvironment();
    // Should start-up wrongly succeed, the test ends instead of waiting on the window. The
    // timer dies with the test, so that it cannot close a later test's window.
    QObject guard;
    QTimer::singleShot(5000, &guard, [] {
        if (Form1) {
            Form1->close();
        }
    });

    EXPECT_EQ(runStartup(), 1);
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    EXPECT_TRUE(dialogs.applicationErrors.first().text.contains(QString::fromUtf8(broken.expected)))
        << dialogs.applicationErrors.first().text.toStdString();
    EXPECT_EQ(visibleTopLevels(), 0);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(database.otherFiles().join(u' ').toStdString(), "");
}

// Two journal modes times six cases give twelve tests. The journal goes into the name because
// GoogleTest needs unique names and each label occurs once per mode. OnlyTheHeaderText writes 15
// bytes, one short of SQLite's 16-byte signature, which ends in a zero byte. FieldOfAnotherKind
// builds a new table because SQLite cannot change a column's type in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupOverABrokenDatabase,
    testing::Combine(testing::Values(testsupport::Journal::Rollback, testsupport::Journal::Wal), testing::Values(
        BrokenDatabase{"TableMissing", "DROP TABLE item", "", "table 'item' does not exist"},
        BrokenDatabase{"FieldMissing", "ALTER TABLE item DROP COLUMN line", "", "field 'line'"},
        BrokenDatabase{"FieldOfAnotherKind",
                       "CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"项目\" VARCHAR(50), com VARCHAR(10), "
                       "line INTEGER, \"内容\" VARCHAR(50), \"是否打印\" BOOLEAN NOT NULL); DROP TABLE item; "
                       "ALTER TABLE t RENAME TO item",
                       "", "field 'com'"},
        BrokenDatabase{"NotADatabase", "", "this is a text file, not a database\n", "is not a database"},
        BrokenDatabase{"Truncated", "", "<first 1 KiB>", "报表"},
        BrokenDatabase{"OnlyTheHeaderText", "", "SQLite format 3", "is not a database"})),
    [](const auto &info) {
        return std::string(testsupport::journalName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).label;
    });

class StartupInJournal : public Startup, public testing::WithParamInterface<testsupport::Journal> {};

// A session of only looking: the navigator's moves, a preview through the real host, then the
// main window closed. The file ends as it began, byte for byte, with nothing beside it.
TEST_P(StartupInJournal, BrowsingPreviewingAndClosingLeaveTheFileByteForByte)
{
    testsupport::LayoutDatabase database(LayoutTable::sampleRows(), GetParam());
    const QByteArray before = database.fileBytes();
    database.exportConfigToEnvironment();
    int previewsShown = 0;
    QString browsedTo;
    QTimer::singleShot(0, [&] {
        // Last, prior, first, next: the last two moves go to the first row and then to the second,
        // which is why the text is compared with sampleRows().at(1).
        for (auto button : {TDBNavigator::nbLast, TDBNavigator::nbPrior, TDBNavigator::nbFirst, TDBNavigator::nbNext}) {
            Form1->DBNavigator1->click(button);
        }
        browsedTo = Form1->Table2->fieldByName(LayoutTable::contentField())->asString();
        // Runs inside the preview's wait.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<TQRPreviewWindow *>(w); p && p->isVisible()) {
                    ++previewsShown;
                    p->close();
                }
            }
            // Queued instead of called, so that this handler can finish and the preview's wait can
            // end before the main window closes.
            QTimer::singleShot(0, [] { Form1->close(); });
        });
        // Does not return until the preview is closed, so the timer that closes it has to be
        // queued already.
        Form1->Button1->click();
    });
    EXPECT_EQ(runStartup(), 0);
    EXPECT_EQ(browsedTo, *LayoutTable::sampleRows().at(1).content);
    EXPECT_EQ(previewsShown, 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    // Not EXPECT_EQ, which would print both files' bytes on failure; the stored journal mode says
    // more.
    EXPECT_TRUE(database.fileBytes() == before) << "the file changed; its header now says "
                                                << database.storedJournalMode().toStdString();
    EXPECT_EQ(database.otherFiles().join(u' ').toStdString(), "");
}

// A post is the one thing that writes, and it writes the row, not a new journal mode.
TEST_P(StartupInJournal, PostingARowKeepsTheFilesJournalMode)
{
    testsupport::LayoutDatabase database(LayoutTable::sampleRows(), GetParam());
    const QString mode = database.storedJournalMode();
    database.exportConfigToEnvironment();
    QTimer::singleShot(0, [&] {
        Form1->DBNavigator1->click(TDBNavigator::nbInsert);
        Form1->Table2->fieldByName(LayoutTable::itemField())->setText(QStringLiteral("内容"));
        Form1->Table2->fieldByName(LayoutTable::contentField())->setText(QStringLiteral("新的一行"));
        Form1->Table2->fieldByName(LayoutTable::printField())->setValue(true);
        Form1->DBNavigator1->click(TDBNavigator::nbPost);
        Form1->close();
    });
    EXPECT_EQ(runStartup(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    // Exactly one row, so neither a lost post nor a doubled one passes.
    EXPECT_EQ(database.query(QStringLiteral("SELECT count(*) FROM item WHERE \"内容\" = ?"), {QStringLiteral("新的一行")})
                  .value(0)
                  .value(0)
                  .toInt(),
              1);
    EXPECT_EQ(database.storedJournalMode().toStdString(), mode.toStdString());
    // SQLite removes the WAL file when the last connection closes, so a file left here would point
    // to a connection still open.
    EXPECT_EQ(database.otherFiles().join(u' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Journals, StartupInJournal,
                         testing::Values(testsupport::Journal::Rollback, testsupport::Journal::Wal),
                         [](const auto &info) { return std::string(testsupport::journalName(info.param)); });

TEST_F(Startup, ClosingTheMainWindowEndsTheProgramThoughTheReportWindowExists)
{
    testsupport::LayoutDatabase database(oneRow());
    database.exportConfigToEnvironment();
    bool reportWindowExisted = false;
    QTimer::singleShot(0, [&] {
        // Noted while the program runs. The check after it also fails if this handler never ran,
        // because the flag starts as false.
        reportWindowExisted = Form2 != nullptr;
        ASSERT_NE(Form1, nullptr);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_FALSE(Form2->isVisible());
        Form1->close();
    });
    EXPECT_EQ(runStartup(), 0);
    EXPECT_TRUE(reportWindowExisted);
    EXPECT_TRUE(dialogs.applicationErrors.isEmpty());
}

TEST_F(Startup, ClosingTheMainWindowDuringAPreviewEndsTheWaitAndTheProgram)
{
    testsupport::LayoutDatabase database(oneRow());
    database.exportConfigToEnvironment();
    // A QPointer becomes null when its window is destroyed, which the last check relies on.
    QPointer<TQRPreviewWindow> preview;
    bool previewMaximized = false;
    bool mainUsable = false;
    QTimer::singleShot(0, [&] {
        // The real host: a maximized window and a nested event loop.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<TQRPreviewWindow *>(w)) {
                    preview = p;
                }
            }
            previewMaximized = preview && preview->isMaximized();
            // The preview must not be modal: the main window has to stay enabled for the user to
            // close it now.
            mainUsable = Form1->isEnabled() && !QApplication::activeModalWidget();
            // Button1's click is still waiting in the preview's nested loop here, so this close
            // has to end that wait as well as the main loop.
            Form1->close();
        });
        Form1->Button1->click();
    });
    EXPECT_EQ(runStartup(), 0);
    EXPECT_TRUE(previewMaximized);
    EXPECT_TRUE(mainUsable);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    // With the program's event loop over, nothing else would carry out a pending deleteLater, so
    // such deletions are run here before checking that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

TEST_F(Startup, ASecondClickDuringAPreviewRunsAgainWithoutBreakingTheFirst)
{
    testsupport::LayoutDatabase database(oneRow());
    database.exportConfigToEnvironment();
    QList<QPointer<TQRPreviewWindow>> previews;
    // Rebuilds the list on each call, so it holds just the previews visible at that moment.
    auto collect = [&] {
        previews.clear();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *p = qobject_cast<TQRPreviewWindow *>(w); p && p->isVisible()) {
                previews.append(p);
            }
        }
    };
    int openDuringSecond = 0;
    QStringList firstTexts;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            collect();
            ASSERT_EQ(previews.size(), 1);
            QPointer<TQRPreviewWindow> first = previews.first();
            // Runs inside the second preview's wait, itself nested in the first one's. The pointer
            // is copied because it is a local of the enclosing handler, while the other captures
            // belong to the test.
            QTimer::singleShot(0, [&, first] {
                collect();
                openDuringSecond = int(previews.size());
                ASSERT_FALSE(first.isNull());
                // Read while both windows are open and before either closes, to show that the
                // second run left the first preview's document intact.
                firstTexts = reporting::PageInspector(first->document().pages.front()).strings();
                // Both are closed in one go. The waits are nested, so the first click can return
                // only after the second has.
                for (const auto &p : std::as_const(previews)) {
                    p->close();
                }
                QTimer::singleShot(0, [] { Form1->close(); });
            });
            Form1->Button1->click();
        });
        Form1->Button1->click();
    });
    EXPECT_EQ(runStartup(), 0);
    EXPECT_EQ(openDuringSecond, 2);
    EXPECT_EQ(firstTexts.count(QStringLiteral("标题")), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
}

} // namespace
