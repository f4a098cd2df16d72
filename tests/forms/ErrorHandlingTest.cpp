/*
 * Follows an exception from where it is thrown to what the user sees. During a run, guarded code
 * and button clicks hand it to the registered handler, to the application or straight to the
 * dialogs; an error that escapes start-up ends runProgram with code 1, a two-line box and the same
 * text on stderr. The fixtures put a recorder in place of the dialogs, and the tests share the
 * global Application pointer, which must be null again whenever no application object exists. The
 * last test shows the real message box and closes it by timer.
 */
#include "Dialogs.h"
#include "EDatabaseError.h"
#include "Guarded.h"
#include "RecordingDialogs.h"
#include "RunProgram.h"
#include "TApplication.h"
#include "TButton.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::RecordingDialogs;

namespace {

// One message with the ending each of the two handlers must give it.
struct FullStopCase {
    const char *name;
    const char *message;
    const char *shown;      // by the default handler: a stop when the last character sorts after '.'
    const char *lastChance; // by the last-chance handler: a stop unless there is one
};

class FullStopTest : public ::testing::TestWithParam<FullStopCase> {
protected:
    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // recorder outlives its use as the dialogs.
    RecordingDialogs dialogs;
    forms::ScopedDialogs scoped{dialogs};
};

TEST_P(FullStopTest, HandlersEndTheMessageAsTheirRuleSays)
{
    const FullStopCase &c = GetParam();
    TApplication application;
    application.HandleException(EDatabaseError(QString::fromUtf8(c.message)));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].caption, application.Title());
    EXPECT_EQ(dialogs.errors[0].text.toStdString(), c.shown);

    const QString text = forms::applicationErrorText(EDatabaseError(QString::fromUtf8(c.message)));
    // The first line names the exception, so section from 1 keeps what follows the first line
    // break: the message with its ending.
    EXPECT_EQ(text.section(QLatin1Char('\n'), 1).toStdString(), c.lastChance);
}

// The default handler compares character codes: '.' is 46, so '?' (63), '2' (50) and the Chinese
// closing quote get a stop, while '!' (33) and ')' (41) do not. The last chance looks only for a
// stop at the end, so it adds one after those two as well. An empty message stays empty under both
// rules.
INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopTest,
    ::testing::Values(
        FullStopCase{"Letter", "Table is busy", "Table is busy.", "Table is busy."},
        FullStopCase{"FullStop", "Key violation.", "Key violation.", "Key violation."},
        // '?' sorts after '.', so the default handler adds one; the last chance sees none.
        FullStopCase{"Question", "Is the file there?", "Is the file there?.", "Is the file there?."},
        // '!' and ')' sort before '.'.
        FullStopCase{"Exclamation", "Stop!", "Stop!", "Stop!."},
        FullStopCase{"Parenthesis", "Cannot open (locked)", "Cannot open (locked)", "Cannot open (locked)."},
        FullStopCase{"Chinese", "找不到别名“报表”", "找不到别名“报表”.", "找不到别名“报表”."},
        FullStopCase{"Digit", "Error 42", "Error 42.", "Error 42."},
        FullStopCase{"Empty", "", "", ""}),
    [](const ::testing::TestParamInfo<FullStopCase> &info) { return std::string(info.param.name); });

class ErrorHandlingTest : public ::testing::Test {
protected:
    RecordingDialogs dialogs;
    forms::ScopedDialogs scoped{dialogs};
};

TEST_F(ErrorHandlingTest, DefaultHandlerShowsForeignErrorsByTheirText)
{
    TApplication application;
    // Not one of the program's own exception classes, so its text can only come from what().
    application.HandleException(std::runtime_error("disk full"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("forms_tests"));
    EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("disk full."));
}

class Handlers : public QObject {
    Q_OBJECT
public:
    // Invokable because the event below finds the method by its name. The message has no full
    // stop, so the one expected later shows that the default handler was used.
    Q_INVOKABLE void Fails(QObject *) { throw EComponentError(QStringLiteral("Handler failed")); }
};

TEST_F(ErrorHandlingTest, ButtonHandlerErrorsGoToTheDefaultHandler)
{
    TApplication application;
    Handlers handlers;
    TButton button;
    button.click(); // no handler: nothing happens
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // The event holds the object and the method's name without its parameters.
    button.setOnClick(TNotifyEvent{&handlers, QByteArrayLiteral("Fails")});
    // The exception must not leave click(), as Qt does not support exceptions passing through its
    // signal and event code.
    button.click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("Handler failed."));
}

TEST_F(ErrorHandlingTest, GuardReportsThroughTheDialogsWithoutAnApplication)
{
    // A precondition: with an application object present, the error could take the other way and
    // the test would prove nothing.
    ASSERT_EQ(Application, nullptr);
    // The result tells whether the code ran to its end: false after an exception, true otherwise.
    // The second call must add no error, hence the single one below.
    EXPECT_FALSE(forms::guarded([] { throw std::logic_error("broken"); }));
    EXPECT_TRUE(forms::guarded([] {}));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("forms_tests"));
    EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("broken."));
}

TEST_F(ErrorHandlingTest, GuardReportsToTheRegisteredHandlerInsteadOfTheDialogs)
{
    QStringList seen;
    // The handler keeps a reference to the local list, so it must be replaced before the list goes
    // out of scope. setErrorHandler gives back the one it replaces for that purpose.
    const forms::ErrorHandler previous =
        forms::setErrorHandler([&seen](const std::exception &error) { seen.append(messageOf(error)); });
    const bool ran = forms::guarded([] { throw EComponentError(QStringLiteral("Handler failed")); });
    // Put back before the checks, so their outcome has no effect on what later tests find.
    forms::setErrorHandler(previous);

    EXPECT_FALSE(ran);
    // The handler gets the exception itself, so the message is still without the full stop that
    // the dialogs add.
    EXPECT_EQ(seen, QStringList{QStringLiteral("Handler failed")});
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

struct LastChanceCase {
    const char *name;
    // Throws from inside the start-up code, after the window has been created.
    void (*raise)();
    // A pattern because the address in the line can differ from run to run.
    const char *firstLine; // a pattern
    const char *secondLine;
};

class LastChanceTest : public ErrorHandlingTest, public ::testing::WithParamInterface<LastChanceCase> {};

TEST_P(LastChanceTest, ErrorEscapingStartUpIsShownWrittenAndEndsWithOne)
{
    const LastChanceCase &c = GetParam();
    // An array and not a literal, since argv has to point to characters that may be written to.
    // The list ends with null, as in main.
    char name[] = "forms_tests";
    char *argv[] = {name, nullptr};
    // The window's reference outlives the application object, as the program's own do: the
    // application clears it when it destroys the window.
    TForm *form = nullptr;
    // Must start before runProgram, or the text written on the way out would be missed.
    testing::internal::CaptureStderr();
    const int code = forms::runProgram(1, argv, [&c, &form] {
        // Creates a window first; otherwise the check below that none is visible would hold
        // trivially.
        Application->CreateForm(form);
        c.raise();
    });
    const std::string written = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 1);
    EXPECT_EQ(Application, nullptr) << "the program's application object is gone";
    ASSERT_EQ(dialogs.applicationErrors.size(), 1);
    const RecordingDialogs::Shown &box = dialogs.applicationErrors[0];
    EXPECT_FALSE(box.windowVisible) << "no window shows when start-up fails";
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    // The exception's line and the message's line. ASSERT is used because both are read by index
    // next.
    ASSERT_EQ(lines.size(), 2) << box.text.toStdString();
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.firstLine)).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(), c.secondLine);
    EXPECT_EQ(written, box.text.toStdString() + "\n");
    // The error is shown once: the last-chance box must not come on top of an ordinary error box.
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// An address is always written with 16 hexadecimal digits, and the foreign error shows 16 zeros
// there. Its message already ends with a full stop, so none is added.
INSTANTIATE_TEST_SUITE_P(
    Errors, LastChanceTest,
    ::testing::Values(
        LastChanceCase{"OurError",
                       [] { throw EConfigError(QStringLiteral("Alias 报表 is not configured in /x/databases.ini")); },
                       "^Exception EConfigError in module forms_tests at [0-9A-F]{16}\\.$",
                       "Alias 报表 is not configured in /x/databases.ini."},
        LastChanceCase{"ForeignError", [] { throw std::runtime_error("out of range."); },
                       "^Exception std::runtime_error in module forms_tests at 0{16}\\.$",
                       "out of range."}),
    [](const ::testing::TestParamInfo<LastChanceCase> &info) { return std::string(info.param.name); });

TEST_F(ErrorHandlingTest, NormalEndReturnsZeroAndShowsNothing)
{
    char name[] = "forms_tests";
    char *argv[] = {name, nullptr};
    bool ran = false;
    // The code given here returns without making a window, and the run must then end by itself
    // with 0.
    EXPECT_EQ(forms::runProgram(1, argv, [&ran] { ran = true; }), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs.applicationErrors.isEmpty());
    EXPECT_EQ(Application, nullptr);
}

} // namespace

#include "ErrorHandlingTest.moc"

namespace {

// The real message box (not the recording seam) with a text far longer than a screen holds:
// it keeps within the screen, shows the text's start and keeps the whole in its details. The
// box is read and closed by a timer, so the test never waits on a user.
TEST(MessageBox, ALongTextNeverMakesTheBoxTallerThanTheScreen)
{
    QStringList columns;
    // With the separators this comes to nearly 25,000 characters.
    for (int i = 0; i < 1990; ++i) {
        columns.append(QStringLiteral("column_%1").arg(i));
    }
    const QString text = QStringLiteral("Table2: table 'wide' has ") + columns.join(QStringLiteral(", "));
    const struct {
        const char *name;
        QString text;
        bool cut;
    } cases[] = {{"short", QStringLiteral("Table2: field 'com' must have a value."), false}, {"long", text, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays -1 if the timer finds no box, which the ASSERT after showError turns into a clear
        // failure.
        int height = -1;
        QString shown;
        QString details;
        // Queued before showError, which blocks until the box is closed; the timer fires in the
        // box's own event loop. The locals taken by reference are still alive then.
        QTimer::singleShot(0, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    // Includes the window's frame, since the title bar has to fit on the screen
                    // too.
                    height = box->frameGeometry().height();
                    shown = box->text();
                    details = box->detailedText();
                    // Ends the box's event loop, so that showError returns and the checks can run.
                    box->accept();
                }
            }
        });
        // Closes anything left open should the first timer miss the box.
        QTimer::singleShot(10000, [] {
            // Uses none of the round's variables, since it may fire long after they are gone.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        forms::Dialogs().showError(QStringLiteral("reportpad"), c.text);
        ASSERT_GT(height, 0) << "no message box was shown";
        EXPECT_LE(height, QGuiApplication::primaryScreen()->availableGeometry().height());
        if (c.cut) {
            // The character is the ellipsis that marks a cut text. Without it, what is shown must
            // be exactly the beginning of the full text.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.size();
            EXPECT_TRUE(text.startsWith(shown.chopped(1)));
            EXPECT_EQ(details, text);
        } else {
            EXPECT_EQ(shown, c.text);
            // A text that fits is shown whole, so there is nothing to repeat in the details.
            EXPECT_TRUE(details.isEmpty());
        }
    }
}

} // namespace
