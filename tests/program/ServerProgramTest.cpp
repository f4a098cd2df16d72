#include "ProgramFixture.h"

#include "PageInspector.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "StatusLine.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TTable.h"
#include "AliasFile.h"

#include <QProcess>
#include <QTemporaryDir>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// The program over a layout table on the tests' server instead of a file.
class ServerProgram : public ProgramFixture {
protected:
    void startOnServer(const std::vector<LayoutRow> &rows)
    {
        server = std::make_unique<testsupport::ServerLayoutDatabase>(testServer(), rows);
        server->exportConfigToEnvironment();
        application = std::make_unique<TApplication>();
        application->Initialize();
        application->CreateForm(Form1);
        application->CreateForm(Form2);
        Form2->QuickRep1->setPreviewHost(&previews);
    }

    void stop()
    {
        application.reset();
        database.reset();
        server.reset();
    }

    void TearDown() override { stop(); }

    std::unique_ptr<testsupport::ServerLayoutDatabase> server;
};

// What a page shows, in drawing order: each text with its place and font, each fill and line.
QStringList drawn(const reporting::Page &page)
{
    const reporting::PageInspector inspector(page);
    QStringList items;
    for (const reporting::RecordedText &text : inspector.texts()) {
        items.append(QStringLiteral("text '%1' at %2,%3 width %4 in %5")
                         .arg(text.text)
                         .arg(text.topLeft.x(), 0, 'f', 3)
                         .arg(text.topLeft.y(), 0, 'f', 3)
                         .arg(text.width, 0, 'f', 3)
                         .arg(text.font.toString()));
    }
    for (const reporting::RecordedRect &rect : inspector.rects()) {
        items.append(QStringLiteral("fill %1,%2 %3x%4 %5")
                         .arg(rect.rect.x(), 0, 'f', 3)
                         .arg(rect.rect.y(), 0, 'f', 3)
                         .arg(rect.rect.width(), 0, 'f', 3)
                         .arg(rect.rect.height(), 0, 'f', 3)
                         .arg(rect.color.name()));
    }
    for (const reporting::RecordedLine &line : inspector.lines()) {
        items.append(QStringLiteral("line %1,%2 %3,%4")
                         .arg(line.line.x1(), 0, 'f', 3)
                         .arg(line.line.y1(), 0, 'f', 3)
                         .arg(line.line.x2(), 0, 'f', 3)
                         .arg(line.line.y2(), 0, 'f', 3));
    }
    return items;
}

TEST_F(ServerProgram, PrintsTheSamePageAsTheFileForTheSameRows)
{
    // The sample rows, a row of NULLs and one that is not printed: every kind of value.
    std::vector<LayoutRow> rows = LayoutTable::sampleRows();
    rows.insert(rows.begin() + 2, LayoutRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, false});

    start(rows);
    Form2->QuickRep1->setPixelsPerInch(96);
    Form1->Button1->click();
    ASSERT_EQ(previews.documents.size(), 1u);
    const QStringList fromFile = drawn(lastPage());
    const QString fileStatus = previews.statusTexts.back();
    stop();

    startOnServer(rows);
    Form2->QuickRep1->setPixelsPerInch(96);
    Form1->Button1->click();
    ASSERT_EQ(previews.documents.size(), 2u);
    ASSERT_EQ(previews.documents.back().pages.size(), 1);
    const QStringList fromServer = drawn(lastPage());

    // Two elements for each of the eight rows and the design-time element: the page is not empty.
    EXPECT_GE(fromFile.filter(QStringLiteral("text ")).size(), 9) << fromFile.join(u'\n').toStdString();
    EXPECT_EQ(fromServer, fromFile);
    EXPECT_EQ(previews.statusTexts.back(), fileStatus);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
}

// The server goes away while a row is being edited: the post gives one box saying so and the
// values stay; once the server is back the same post lands.
TEST_F(ServerProgram, APostWhileTheServerIsDownIsRefusedOnceAndLandsWhenItIsBack)
{
    startOnServer(LayoutTable::sampleRows());
    TTable &table = *Form1->Table2;
    table.edit();
    table.fieldByName(LayoutTable::contentField())->setText(QStringLiteral("服务器停了"));

    testServer().stop();
    Form1->DBNavigator1->click(TDBNavigator::nbPost);
    testServer().start();
    ASSERT_EQ(dialogs.errors.size(), 1) << dialogs.errors;
    EXPECT_TRUE(dialogs.errors.front().text.contains(QStringLiteral("Table2: the row with ID 1 could not be written: ")))
        << dialogs.errors.front().text.toStdString();
    EXPECT_TRUE(dialogs.errors.front().text.contains(QStringLiteral("your values are kept")))
        << dialogs.errors.front().text.toStdString();
    EXPECT_EQ(table.state(), DataSetState::Edit);
    EXPECT_EQ(table.fieldByName(LayoutTable::contentField())->asString(), QStringLiteral("服务器停了"));

    Form1->DBNavigator1->click(TDBNavigator::nbPost);
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors;
    EXPECT_EQ(table.state(), DataSetState::Browse);
    EXPECT_EQ(server->query(QStringLiteral("SELECT \"内容\" FROM item WHERE \"ID\" = 1")).value(0).value(0).toString(),
              QStringLiteral("服务器停了"));
}

// The server is already gone when the user starts typing into the grid: the typing goes on
// without a box and the navigator offers the post; the post says the server is gone and keeps
// the text, and lands once the server is back.
TEST_F(ServerProgram, TypingWhileTheServerIsDownKeepsTheNavigatorReadyToPost)
{
    startOnServer(LayoutTable::sampleRows());
    Form1->show();
    TTable &table = *Form1->Table2;
    TDBGrid &grid = *Form1->DBGrid1;
    QAbstractItemView *view = grid.view();
    view->setCurrentIndex(grid.model()->index(0, 2)); // com of the first row

    testServer().stop();
    // As a user types: the first key opens the editor, the second goes to it.
    QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QStringLiteral("7"), Qt::NoModifier);
    ASSERT_NE(grid.editor(), nullptr) << "typing did not open the editor";
    QTest::sendKeyEvent(QTest::Click, grid.editor(), Qt::Key_unknown, QStringLiteral("7"), Qt::NoModifier);
    EXPECT_EQ(grid.editor()->text(), QStringLiteral("77"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    EXPECT_EQ(table.state(), DataSetState::Edit);
    EXPECT_TRUE(Form1->DBNavigator1->button(TDBNavigator::nbPost)->isEnabled());
    EXPECT_TRUE(Form1->DBNavigator1->button(TDBNavigator::nbCancel)->isEnabled());

    Form1->DBNavigator1->click(TDBNavigator::nbPost);
    ASSERT_EQ(dialogs.errors.size(), 1) << dialogs.errors;
    EXPECT_TRUE(dialogs.errors.front().text.contains(QStringLiteral("your values are kept")))
        << dialogs.errors.front().text.toStdString();
    EXPECT_EQ(table.state(), DataSetState::Edit);

    testServer().start();
    Form1->DBNavigator1->click(TDBNavigator::nbPost);
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors;
    EXPECT_EQ(table.state(), DataSetState::Browse);
    EXPECT_EQ(server->query(QStringLiteral("SELECT com FROM item WHERE \"ID\" = 1")).value(0).value(0).toInt(), 77);
}

// The server goes away while the program browses: every read the user starts says so in one
// sentence naming the table, the alias and the server, the watch for other programs' changes
// says nothing on its own but the status line says the connection is lost, and once the server
// is back the same action works and the status line says so.
TEST_F(ServerProgram, AReadWhileTheServerIsDownSaysTheConnectionWasLostAndWorksWhenItIsBack)
{
    startOnServer(LayoutTable::sampleRows());
    Form1->show();
    TTable &table = *Form1->Table2;
    const QString lost =
        QStringLiteral("Table2 cannot read its rows: the connection to the PostgreSQL server of alias '%1' at host %2, "
                       "port %3 was lost; the program will connect again at the next action.")
            .arg(LayoutTable::alias(), testServer().socketFolder())
            .arg(testServer().port());
    const struct {
        const char *name;
        std::function<void()> act;
    } reads[] = {
        {"navigator next", [&] { Form1->DBNavigator1->click(TDBNavigator::nbNext); }},
        {"navigator refresh", [&] { Form1->DBNavigator1->click(TDBNavigator::nbRefresh); }},
        {"grid scrolling", [&] { QTest::keyClick(Form1->DBGrid1->view(), Qt::Key_PageDown); }},
    };

    const QString following = QStringLiteral("Changes by other programs show as they are made.");
    const QString lostLine = QStringLiteral("The connection to the server is lost: changes by other programs do not "
                                            "show until it is back, and the program connects again by itself.");
    EXPECT_TRUE(Form1->statusLine()->text().endsWith(following)) << Form1->statusLine()->text().toStdString();

    testServer().stop();
    QTest::qWait(3 * TTable::watchIntervalMs);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "the watch spoke: " << dialogs.errors;
    EXPECT_TRUE(Form1->statusLine()->text().endsWith(lostLine)) << Form1->statusLine()->text().toStdString();
    for (const auto &read : reads) {
        dialogs.errors.clear();
        read.act();
        ASSERT_EQ(dialogs.errors.size(), 1) << read.name << ": " << dialogs.errors;
        EXPECT_EQ(dialogs.errors.front().text, lost) << read.name;
        EXPECT_EQ(table.currentKey(), qint64(1)) << read.name;
    }
    dialogs.errors.clear();
    QTest::qWait(3 * TTable::watchIntervalMs);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "the watch spoke: " << dialogs.errors;
    // A grid made taller is no read the user asked for: it keeps the rows it shows.
    TDBGrid &grid = *Form1->DBGrid1;
    grid.resize(grid.width(), grid.height() + 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "resizing spoke: " << dialogs.errors;

    testServer().start();
    Form1->DBNavigator1->click(TDBNavigator::nbNext);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    EXPECT_EQ(table.currentKey(), qint64(2));
    // The line looks again at the watch's next look, as it does for a connection lost.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form1->statusLine()->text().endsWith(following); },
                                3 * TTable::watchIntervalMs))
        << Form1->statusLine()->text().toStdString();
}

// A server that wants a password no file holds: the program asks through the password box,
// naming the alias, server and user, asks again after a wrong one, and opens the table. No
// keyring answers in the tests, so the box says the password lasts for this session.
TEST_F(ServerProgram, AsksForAPasswordNoFileHoldsAndAgainAfterAWrongOne)
{
    server = std::make_unique<testsupport::ServerLayoutDatabase>(testServer(), LayoutTable::sampleRows());
    server->exec(QStringLiteral("DROP ROLE IF EXISTS typist"));
    // A role's password cannot be a bound value; the literal is the test's own.
    server->exec(QStringLiteral("CREATE ROLE typist LOGIN PASSWORD 'Right-Horse-7'"));
    server->exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON item TO typist"));
    db::ServerSettings typist = server->settings();
    typist.user = QStringLiteral("typist");
    testsupport::writeServerAliasFile(server->configPath(), LayoutTable::alias(), typist);
    server->exportConfigToEnvironment();
    QTemporaryDir noPasswordFile;
    qputenv("PGPASSFILE", QFile::encodeName(noPasswordFile.filePath(QStringLiteral("none"))));
    dialogs.passwords = {{QStringLiteral("Wrong-Horse-1"), true}, {QStringLiteral("Right-Horse-7"), true}};

    application = std::make_unique<TApplication>();
    application->Initialize();
    application->CreateForm(Form1);
    qunsetenv("PGPASSFILE");

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    ASSERT_EQ(dialogs.passwordRequests.size(), 2);
    for (const db::PasswordRequest &request : dialogs.passwordRequests) {
        EXPECT_EQ(request.alias, LayoutTable::alias());
        EXPECT_EQ(request.user, QStringLiteral("typist"));
        EXPECT_EQ(request.host, testServer().socketFolder());
        EXPECT_FALSE(request.keyringProblem.isEmpty());
    }
    EXPECT_FALSE(dialogs.passwordRequests.at(0).refused);
    EXPECT_TRUE(dialogs.passwordRequests.at(1).refused);
    EXPECT_TRUE(Form1->Table2->active());
}


// A row changed with psql, as a clerk at a console changes it. With the trigger that
// "reportpad-db watch" adds, the open window's grid shows it by itself; once "watch --remove"
// took the trigger away, the grid goes on showing the old value, through several looks of the
// watch, until the user reads again (the navigator's refresh).
TEST_F(ServerProgram, APsqlChangeShowsInTheGridWithTheTriggerAndOnlyAtTheNextReReadWithout)
{
    startOnServer(LayoutTable::sampleRows());
    Form1->show();
    const auto tool = [&](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("REPORTPAD_DB_CONFIG"), server->configPath());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(REPORTPAD_DB_TOOL), arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    const auto psql = [&](const QString &sql) { testServer().psql(server->databaseName(), sql); };
    QAbstractItemModel &model = *Form1->DBGrid1->model();
    int column = -1;
    for (int i = 0; i < model.columnCount(); ++i) {
        if (model.headerData(i, Qt::Horizontal).toString() == QStringLiteral("项目")) {
            column = i;
        }
    }
    ASSERT_GE(column, 0) << "no column 项目 in the grid";
    const auto shown = [&] { return model.data(model.index(0, column)).toString(); };
    ASSERT_EQ(shown(), QStringLiteral("项目"));
    // The bound only ends a wait that would otherwise last for ever; how soon is the
    // benchmark's to say.
    const int watchBound = 6 * TTable::watchIntervalMs;

    tool({QStringLiteral("watch"), LayoutTable::alias()});
    psql(QStringLiteral("UPDATE item SET \"项目\" = 'console' WHERE \"ID\" = 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == QStringLiteral("console"); }, watchBound))
        << shown().toStdString();

    tool({QStringLiteral("watch"), LayoutTable::alias(), QStringLiteral("--remove")});
    psql(QStringLiteral("UPDATE item SET \"项目\" = 'unseen' WHERE \"ID\" = 1"));
    QTest::qWait(watchBound);
    EXPECT_EQ(shown(), QStringLiteral("console"));
    Form1->DBNavigator1->click(TDBNavigator::nbRefresh);
    EXPECT_EQ(shown(), QStringLiteral("unseen"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
}

} // namespace
