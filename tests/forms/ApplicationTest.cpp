#include "GridFormFixture.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    RecordingDialogs dialogs;
    forms::ScopedDialogs scoped{dialogs};
};

TEST_F(ApplicationTest, ClosingTheMainWindowEndsTheProgramWhateverElseIsOpen)
{
    TApplication application;
    TForm *mainForm = nullptr;
    TForm *other = nullptr;
    application.CreateForm(mainForm);
    application.CreateForm(other);
    EXPECT_EQ(application.MainForm(), mainForm);
    other->setDesignVisible(true);

    bool bothShown = false;
    bool nestedEnded = false;
    QTimer::singleShot(0, [&] {
        bothShown = mainForm->isVisible() && other->isVisible();
        // A handler waiting in a nested loop (as the preview does) when the main window closes.
        QEventLoop nested;
        QTimer::singleShot(0, mainForm, [mainForm] { mainForm->close(); });
        nested.exec();
        nestedEnded = true;
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(bothShown);
    EXPECT_TRUE(nestedEnded);
    EXPECT_TRUE(other->isVisible()) << "the other window was never closed, yet the loop ended";
}

// Qt's file dialog writes its history when it goes away, to QtProject.conf: in the program's own
// configuration folder, not at the top of the user's.
TEST_F(ApplicationTest, QtsFileDialogWritesIntoTheProgramsOwnFolder)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    {
        TApplication application;
        QFileDialog dialog(nullptr, QStringLiteral("Save as PDF"), config.path());
        dialog.setHistory({config.path()});
    }
    qunsetenv("XDG_CONFIG_HOME");
    QStringList written;
    QDirIterator files(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        written.append(QDir(config.path()).relativeFilePath(files.next()));
    }
    EXPECT_EQ(written, QStringList{QStringLiteral("reportpad/QtProject.conf")});
}

TEST_F(ApplicationTest, DestroysWindowsInReverseOrderAndClearsTheirReferences)
{
    TForm *first = nullptr;
    TForm *second = nullptr;
    QStringList destroyed;
    {
        TApplication application;
        application.CreateForm(first);
        application.CreateForm(second);
        first->setObjectName(QStringLiteral("first"));
        second->setObjectName(QStringLiteral("second"));
        for (TForm *form : {first, second}) {
            QObject::connect(form, &QObject::destroyed, [&destroyed, name = form->objectName()] {
                destroyed << name;
            });
        }
        EXPECT_EQ(Application, &application);
    }
    EXPECT_EQ(destroyed, QStringList({QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Application, nullptr);
}

TEST_F(ApplicationTest, RunAfterTerminateShowsNothing)
{
    TApplication application;
    TForm *form = nullptr;
    application.CreateForm(form);
    application.Terminate();
    EXPECT_EQ(application.Run(), 0);
    EXPECT_FALSE(form->isVisible());
}

class ComponentLookUpTest : public GridFormTest {};

TEST_F(ComponentLookUpTest, MissingOrMismatchedComponentNamesWindowAndComponent)
{
    openForm({});
    EXPECT_EQ(form->lookUp<TDBGrid>("DBGrid1"), form->DBGrid1);
    const struct {
        const char *name;
        std::function<void()> lookUp;
        QString message;
    } cases[] = {
        {"Missing", [this] { form->lookUp<TButton>("Button9"); },
         QStringLiteral("Window Form1 has no component Button9.")},
        {"OtherClass", [this] { form->lookUp<TButton>("DBGrid1"); },
         QStringLiteral("Component DBGrid1 of window Form1 is a TDBGrid, not a TButton.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.lookUp();
            ADD_FAILURE() << "no error";
        } catch (const EComponentError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

// The main window closing while its table is being edited.
class CloseWhileEditingTest : public GridFormTest {
protected:
    // Closes the main window from inside the event loop; true when that ended the loop (and
    // not the time limit) with the window closed.
    bool closeInRun(const std::function<void()> &afterFirstClose = {})
    {
        QTimer::singleShot(0, form, [&] {
            form->close();
            if (afterFirstClose) {
                afterFirstClose();
            }
        });
        QTimer guard;
        bool timedOut = false;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(2); });
        guard.start(5000);
        // The form is shown by the fixture; the event loop is what matters here.
        const int code = QApplication::exec();
        return !timedOut && code == 0 && !form->isVisible();
    }
};

TEST_F(CloseWhileEditingTest, PendingEditIsPostedWhenTheMainWindowCloses)
{
    openForm(LayoutTable::sampleRows());
    table()->first();
    table()->edit();
    table()->fieldByName(QStringLiteral("内容"))->setText(QStringLiteral("saved on close"));
    ASSERT_TRUE(closeInRun());
    EXPECT_EQ(database->query(QStringLiteral("SELECT \"内容\" FROM item WHERE ID = 1")).value(0).value(0),
              QVariant(QStringLiteral("saved on close")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(CloseWhileEditingTest, UntouchedInsertedRowIsDroppedOnClose)
{
    openForm(LayoutTable::sampleRows());
    const qlonglong rows = storedCount();
    table()->insert();
    ASSERT_TRUE(closeInRun());
    EXPECT_EQ(storedCount(), rows);
}

TEST_F(CloseWhileEditingTest, FailedPostKeepsTheWindowOpen)
{
    openForm(LayoutTable::sampleRows());
    table()->first();
    table()->edit();
    table()->fieldByName(QStringLiteral("是否打印"))->setValue(QVariant());
    bool keptOpen = false;
    QString stateAfter;
    dialogs.answers = {false}; // keep the row: back to it
    const bool ended = closeInRun([&] {
        keptOpen = form->isVisible();
        stateAfter = table()->state() == DataSetState::Edit ? QStringLiteral("edit") : QStringLiteral("other");
        // The user gives up the change; now the window closes.
        table()->cancel();
        form->close();
    });
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(stateAfter, QStringLiteral("edit"));
    // The field's message comes with the question whether to discard the row.
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].text.contains(QStringLiteral("是否打印"))) << dialogs.questions[0].text.toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(ended);
}

// A value typed into the grid that the field refuses: the window asks whether to throw the
// row's changes away; keeping returns to the value, discarding closes with nothing posted.
TEST_F(CloseWhileEditingTest, RefusedValueAsksToDiscardKeepingReturnsDiscardingCloses)
{
    openForm(LayoutTable::sampleRows());
    const QList<QVariantList> before = stored();
    selectCell(1, QStringLiteral("内容"));
    type(QStringLiteral("新内容"));
    tabTo(QStringLiteral("com"));
    type(QStringLiteral("abc"));

    QString selectedAfterKeeping;
    bool keptOpen = false;
    dialogs.answers = {false, true};
    const bool ended = closeInRun([&] {
        keptOpen = form->isVisible();
        selectedAfterKeeping = grid()->editor() ? grid()->editor()->selectedText() : QString();
        form->close();
    });

    ASSERT_EQ(dialogs.questions.size(), 2) << "asked on each close: the row still cannot be posted";
    EXPECT_EQ(dialogs.questions[0].caption, application.Title());
    EXPECT_EQ(dialogs.questions[0].text,
              QStringLiteral("'abc' is not a valid integer for field 'com'.\n\n"
                             "Discard the changes to the row and close the window?"));
    EXPECT_TRUE(keptOpen) << "keeping returns to the row";
    EXPECT_EQ(selectedAfterKeeping, QStringLiteral("abc"));
    EXPECT_TRUE(ended) << "discarding closes";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "the question said it all";
    EXPECT_EQ(stored(), before) << "neither 内容 nor com was posted";
}

} // namespace
