// Ending the program from outside (a logout, SIGTERM, SIGHUP) keeps what the user was typing as
// closing the window does: the row is posted. Nobody is there to answer a question then, so a
// row that cannot be posted is named on stderr with what was typed, never dropped unsaid.
#include "ProgramFixture.h"
#include "Dialogs.h"
#include "RunProgram.h"
#include "SqliteShell.h"
#include "Startup.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// A writable array, because argv holds char pointers and a string literal does not convert to one.
// The null entry ends argv just after the one name that argc counts.
char programName[] = "reportpad";
char *programArgv[] = {programName, nullptr};

enum class Ending { Logout, Sigterm, Sighup };

struct EndCase {
    const char *name;
    Ending ending;
    bool otherUserChangesTheRow; // then the post is refused
};

class SessionEnd : public testing::TestWithParam<EndCase> {
protected:
    RecordingDialogs dialogs;
    // Must stay below dialogs: it is built from that object, and members are destroyed in reverse
    // order, so the recorder outlives its installation.
    forms::ScopedDialogs installed{dialogs};
};

TEST_P(SessionEnd, ThePendingEditIsPostedOrNamedOnStderr)
{
    const EndCase &c = GetParam();
    LayoutRow first{QStringLiteral("原来"), 20, 0, QStringLiteral("标题"), true};
    LayoutRow second{QStringLiteral("第二"), 40, 1, QStringLiteral("正文"), true};
    testsupport::LayoutDatabase database({first, second});
    database.exportConfigToEnvironment();
    const QString path = database.databasePath();
    bool ranOnAfterLogout = false;

    // Queued before the program starts and run once events are processed, when Form1 must already
    // exist. The captured locals stay alive because runProgram returns before the test does.
    QTimer::singleShot(0, [&] {
        TTable *table = Form1->Table2;
        table->first();
        table->edit();
        // This field is set through the table while the next one is left in the grid's editor, so
        // the ending has to save values from both places.
        table->fieldByName(QStringLiteral("com"))->setValue(77);
        // The last keystrokes are still in the grid's editor, as when a user is interrupted.
        QTableView *view = Form1->DBGrid1->view();
        const QModelIndex cell = view->model()->index(0, 1);
        view->setCurrentIndex(cell);
        // The first key goes to the view and opens the editor with 改. The next two go to the
        // editor itself, giving 改过的. No Enter follows, so the text is still uncommitted when the
        // end comes.
        QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QStringLiteral("改"), Qt::NoModifier);
        ASSERT_NE(Form1->DBGrid1->editor(), nullptr) << "typing did not open the editor";
        for (const QString &character : {QStringLiteral("过"), QStringLiteral("的")}) {
            QTest::sendKeyEvent(QTest::Click, Form1->DBGrid1->editor(), Qt::Key_unknown, character, Qt::NoModifier);
        }
        // The other user changes a column that was not typed into, and the post is still refused.
        // The whole row then keeps its stored values, com 20 included.
        if (c.otherUserChangesTheRow) {
            testsupport::runSqliteShell(path, QStringLiteral("UPDATE item SET 内容 = '别人的' WHERE ID = 1"));
        }
        switch (c.ending) {
        case Ending::Logout:
            // A logout only asks the program to save. Whether it is still running is noted before
            // close(), which ends it.
            Application->saveForSessionEnd();
            ranOnAfterLogout = Form1->isVisible() && !Application->Terminated();
            Form1->close();
            break;
        case Ending::Sigterm:
            ::kill(::getpid(), SIGTERM);
            break;
        case Ending::Sighup:
            ::kill(::getpid(), SIGHUP);
            break;
        }
    });
    testing::internal::CaptureStderr();
    int argc = 1;
    const int exitCode = forms::runProgram(argc, programArgv, startReportpad);
    const QString stderrText = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions;
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    if (c.ending == Ending::Logout) {
        EXPECT_TRUE(ranOnAfterLogout) << "a logout saves; the session ends the program";
    }
    const QString stored = testsupport::runSqliteShell(path, QStringLiteral("SELECT 项目, com, 内容 FROM item ORDER BY ID"));
    if (!c.otherUserChangesTheRow) {
        EXPECT_EQ(stored, QStringLiteral("改过的|77|标题\n第二|40|正文\n"));
        EXPECT_EQ(stderrText, QString());
    } else {
        EXPECT_EQ(stored, QStringLiteral("原来|20|别人的\n第二|40|正文\n"));
        // Only the two edited fields are named, 项目 before com although com was set first. In the
        // posting cases stderr must be completely empty.
        EXPECT_EQ(stderrText,
                  forms::programTitle()
                      + QStringLiteral(": The changes to the row with ID 1 of Table2 were not saved: The row with ID 1 "
                                 "was changed by another user since it was read. What was typed: 项目 “改过的”, com "
                                 "77\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SessionEnd,
    testing::Values(EndCase{"LogoutPosts", Ending::Logout, false},
                    EndCase{"LogoutNamesWhatItCouldNotPost", Ending::Logout, true},
                    EndCase{"SigtermPosts", Ending::Sigterm, false},
                    EndCase{"SigtermNamesWhatItCouldNotPost", Ending::Sigterm, true},
                    EndCase{"SighupPosts", Ending::Sighup, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
