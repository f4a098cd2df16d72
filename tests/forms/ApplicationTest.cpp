#include "GridFormFixture.h"

#include <QEventLoop>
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
    const bool ended = closeInRun([&] {
        keptOpen = form->isVisible();
        stateAfter = table()->state() == DataSetState::Edit ? QStringLiteral("edit") : QStringLiteral("other");
        // The user gives up the change; now the window closes.
        table()->cancel();
        form->close();
    });
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(stateAfter, QStringLiteral("edit"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("是否打印"))) << dialogs.errors[0].text.toStdString();
    EXPECT_TRUE(ended);
}

} // namespace
