/*
 * Drives the navigator's buttons on an open form and compares what they allow, do and say with the
 * state of the table behind them. Each test opens the form first, because table and navigator are
 * reached through it, then moves the table or clicks a button and reads back the data set's state,
 * the stored rows or the recorded dialogs. The state and refusal cases are lists of values, each
 * list run by a single test body, while the driver tests repeat their steps for the drivers in
 * allDrivers. Refusal cases change the database before the window opens it, so that the table
 * meets the restriction on opening.
 */
#include "AliasFile.h"
#include "GridFormFixture.h"

#include <QToolButton>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Btn = TDBNavigator::TNavigateBtn;

// The state test walks this list, so a button that a case does not name is checked to be disabled.
// A button missing here would go unchecked.
const Btn allButtons[] = {TDBNavigator::nbFirst,  TDBNavigator::nbPrior,  TDBNavigator::nbNext,
                          TDBNavigator::nbLast,   TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                          TDBNavigator::nbEdit,   TDBNavigator::nbPost,   TDBNavigator::nbCancel,
                          TDBNavigator::nbRefresh};

struct StateCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char *name;
    bool empty;
    // A plain function pointer: the lambdas given for it can capture nothing and get the table as
    // their argument.
    void (*setUp)(TTable *);
    // The whole set, not just the interesting part: a button outside it must be disabled.
    TDBNavigator::TButtonSet enabled;
};

// GridFormTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NavigatorStateTest : public GridFormTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(NavigatorStateTest, ButtonsFollowTheDataSetsState)
{
    const StateCase &c = GetParam();
    openForm(c.empty ? std::vector<LayoutRow>{} : LayoutTable::sampleRows());
    // Runs after the form is open, since the cases move or edit the open table's current row.
    c.setUp(table());
    for (const Btn which : allButtons) {
        const QToolButton *button = form->DBNavigator1->button(which);
        // For EmptyTable the set holds nbInsert and nbRefresh, so those two must be enabled and
        // the other eight disabled. The tooltip tells in a failure which button was wrong.
        EXPECT_EQ(button->isEnabled(), c.enabled.testFlag(which)) << button->toolTip().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, NavigatorStateTest,
    ::testing::Values(
        // Nothing to move through, edit or delete; a row can be added.
        StateCase{"EmptyTable", true, [](TTable *) {},
                  TDBNavigator::nbInsert | TDBNavigator::nbRefresh},
        // At the start: nothing before it.
        StateCase{"FirstRow", false, [](TTable *t) { t->first(); },
                  TDBNavigator::nbNext | TDBNavigator::nbLast | TDBNavigator::nbInsert |
                      TDBNavigator::nbDelete | TDBNavigator::nbEdit | TDBNavigator::nbRefresh},
        // At the end: nothing after it.
        StateCase{"LastRow", false, [](TTable *t) { t->last(); },
                  TDBNavigator::nbFirst | TDBNavigator::nbPrior | TDBNavigator::nbInsert |
                      TDBNavigator::nbDelete | TDBNavigator::nbEdit | TDBNavigator::nbRefresh},
        // Editing the first row: post or cancel it; moving on would post it.
        StateCase{"EditingFirstRow", false, [](TTable *t) { t->first(); t->edit(); },
                  TDBNavigator::nbNext | TDBNavigator::nbLast | TDBNavigator::nbPost |
                      TDBNavigator::nbCancel}),
    [](const ::testing::TestParamInfo<StateCase> &info) { return std::string(info.param.name); });

// Tests of this fixture run once; those of the driver fixture below run once for each value of
// allDrivers.
class DBNavigatorTest : public GridFormTest {};
class DBNavigatorDriverTest : public GridFormDriverTest {};
INSTANTIATE_TEST_SUITE_P(Drivers, DBNavigatorDriverTest, allDrivers, driverTestName);

TEST_P(DBNavigatorDriverTest, InsertAndPostGiveTheRowItsIdFromTheDatabase)
{
    openForm(LayoutTable::sampleRows());
    TDBNavigator *navigator = form->DBNavigator1;
    navigator->button(TDBNavigator::nbInsert)->click();
    // Stops here if the click started no insert, as the field values and the post below would then
    // prove nothing.
    ASSERT_EQ(table()->state(), DataSetState::Insert);
    table()->fieldByName(QStringLiteral("项目"))->setText(QStringLiteral("内容"));
    table()->fieldByName(QStringLiteral("是否打印"))->setText(QStringLiteral("True"));
    navigator->button(TDBNavigator::nbPost)->click();

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    const QVariant newest = query(QStringLiteral("SELECT MAX(\"ID\") FROM item")).value(0).value(0);
    // Counts on the sample rows having the ids 1 to n, so that the database gives the new row n +
    // 1.
    EXPECT_EQ(newest.toLongLong(), qlonglong(LayoutTable::sampleRows().size() + 1));
    // The test never sets ID, so the current row can only show this value if the post read it back
    // from the database.
    EXPECT_EQ(table()->fieldByName(QStringLiteral("ID"))->asInteger(), newest.toInt());
}

TEST_P(DBNavigatorDriverTest, DeleteAsksUnlessConfirmDeleteIsOff)
{
    openForm(LayoutTable::sampleRows());
    // Taken before the first click, so that both later counts are compared with the same start.
    const qlonglong rows = storedCount();
    TDBNavigator *navigator = form->DBNavigator1;

    // One "no" for the one question expected. Nothing is queued for the second delete, which must
    // not ask.
    dialogs.answers = {false};
    navigator->button(TDBNavigator::nbDelete)->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    // The question names the row by its id and its 项目 value, which also shows that row 1 is
    // current after opening.
    EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Delete the row with ID 1 (项目 “项目”)?"));
    EXPECT_EQ(storedCount(), rows);

    navigator->setConfirmDelete(false);
    navigator->button(TDBNavigator::nbDelete)->click();
    // Still 1, because the list keeps the first question: the second delete added none.
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(storedCount(), rows - 1);
}

TEST_P(DBNavigatorDriverTest, PostTakesWhatIsTypedInTheGrid)
{
    openForm(LayoutTable::sampleRows());
    selectCell(0, QStringLiteral("内容"));
    type(QStringLiteral("typed"));
    // Nothing comes between the typing and this click, so the post itself has to fetch the text
    // from the grid before it writes the row.
    form->DBNavigator1->button(TDBNavigator::nbPost)->click();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    EXPECT_EQ(storedValue(QStringLiteral("内容"), 1),
              QVariant(QStringLiteral("typed")));
}

TEST_F(DBNavigatorTest, HiddenButtonsLeaveTheirPlaceToTheOthers)
{
    openForm(LayoutTable::sampleRows());
    TDBNavigator *navigator = form->DBNavigator1;
    navigator->setVisibleButtons(TDBNavigator::nbFirst | TDBNavigator::nbNext);
    // Qt lays widgets out again through posted events, so the new widths can be read only after
    // these have been handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(navigator->button(TDBNavigator::nbNext)->isVisible());
    EXPECT_FALSE(navigator->button(TDBNavigator::nbPrior)->isVisible());
    // Two visible buttons share the whole width. The tolerance of 1 covers an odd width: 241 / 2
    // gives 120, while a button may be 121 wide.
    EXPECT_NEAR(navigator->button(TDBNavigator::nbFirst)->width(), navigator->width() / 2, 1);
}

} // namespace

// The buttons that change rows say why they cannot when the table takes no changes, and say
// what they do again once it does.
TEST_F(DBNavigatorTest, DisabledButtonsOfAReadOnlyTableSayWhy)
{
    openForm(LayoutTable::sampleRows());
    const QString why = QStringLiteral("Table2 is read-only: it holds cached updates, which this program never applies");
    const std::pair<TDBNavigator::TNavigateBtn, const char *> changing[] = {
        {TDBNavigator::nbInsert, "Insert record"}, {TDBNavigator::nbDelete, "Delete record"}, {TDBNavigator::nbEdit, "Edit record"}};
    // Read-only comes first on purpose: the second round then shows that the reason is taken off
    // the tooltips again.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        table()->close();
        table()->setCachedUpdates(readOnly);
        table()->open();
        // The refusal is the bare reason, empty when changes are allowed; the tooltip puts "Table2
        // is read-only: " before it.
        EXPECT_EQ(table()->editRefusal(),
                  readOnly ? QStringLiteral("it holds cached updates, which this program never applies") : QString());
        for (const auto &[which, tip] : changing) {
            QToolButton *button = form->DBNavigator1->button(which);
            EXPECT_EQ(button->isEnabled(), !readOnly) << tip;
            EXPECT_EQ(button->toolTip(), readOnly ? why : QString::fromUtf8(tip));
        }
        // Next only moves, so its tooltip must be the same in both rounds.
        EXPECT_EQ(form->DBNavigator1->button(TDBNavigator::nbNext)->toolTip(), QStringLiteral("Next record"));
    }
}

namespace {

// A table the user cannot change, made so as a user meets it; the buttons that change rows are
// disabled and say why, the others stay as they are. `why` is the tooltip of the buttons that
// change rows ({file} the database's path, {role} the test's role); null where each keeps its
// own name. Rows a and b, the first current.
struct RefusalCase {
    const char *name;
    Driver driver;
    // What makes the table so, before the window opens it; the test is passed for its database.
    void (*prepare)(GridFormTest &test);
    // Compared with all ten buttons, so whatever is left out must be disabled.
    TDBNavigator::TButtonSet enabled;
    const char *why;          // the tooltip of insert, delete, edit, post and cancel
    const char *insertWhy;    // insert's alone, where it differs
};

class NavigatorRefusalTest : public GridFormTest, public testing::WithParamInterface<RefusalCase> {
public:
    // Takes the driver from the case, so one list can mix file and server databases.
    Driver driver() const override { return GetParam().driver; }
    using GridFormTest::database;
    using GridFormTest::server;
    // Root writes any file whatever its mode: the window then opens the file with the file
    // system's permission checks of the user nobody, and root's again once it is open.
    bool asNobody = false;
    // Filled only by roleWithoutUpdate and put in place of {role}; empty in the other cases.
    QString role;
};

// First and Prior are missing because the first row is current, Post and Cancel because nothing is
// being edited.
const TDBNavigator::TButtonSet browsingFirstRow = TDBNavigator::nbNext | TDBNavigator::nbLast | TDBNavigator::nbInsert
                                                  | TDBNavigator::nbDelete | TDBNavigator::nbEdit
                                                  | TDBNavigator::nbRefresh;
// The set above without the buttons that change rows.
const TDBNavigator::TButtonSet movingOnly = TDBNavigator::nbNext | TDBNavigator::nbLast | TDBNavigator::nbRefresh;

void readOnlyFile(GridFormTest &test)
{
    // The case type is declared before this fixture, so prepare takes the base class. The cast
    // holds because the refusal test is what calls prepare, passing itself.
    auto &t = static_cast<NavigatorRefusalTest &>(test);
    const QByteArray file = QFile::encodeName(t.database->databasePath());
    // For an ordinary user, taking the write bits off the file is enough.
    if (geteuid() != 0) {
        ASSERT_EQ(::chmod(file.constData(), 0444), 0);
        return;
    }
    // As root the modes are set for the other user instead: only the owner may write the file,
    // while others can read it and the alias file and enter the folder. The flag is set last, once
    // each chmod has worked.
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(t.database->configPath()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(t.database->folder()).constData(), 0755), 0);
    t.asNobody = true;
}

// A role that may read the table and nothing more (roles are the server's: named after the
// test's database, so that none is met twice).
void roleWithoutUpdate(GridFormTest &test)
{
    auto &t = static_cast<NavigatorRefusalTest &>(test);
    t.role = t.server->databaseName() + QStringLiteral("_reader");
    t.server->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Read-Only-4'").arg(t.role));
    t.server->exec(QStringLiteral("GRANT SELECT ON item TO %1").arg(t.role));
    // Copies the server's settings and changes the user alone, then rewrites the alias file, so
    // the window logs in to the same database as the new role.
    db::ServerSettings settings = t.server->settings();
    settings.user = t.role;
    testsupport::writeServerAliasFile(t.server->configPath(), LayoutTable::alias(), settings);
    // The PostgreSQL client library reads the password from this variable. The test removes it
    // once the form is open.
    qputenv("PGPASSWORD", "Read-Only-4");
}

void readOnlyServer(GridFormTest &test)
{
    auto &t = static_cast<NavigatorRefusalTest &>(test);
    // A database-level default applies to sessions begun after it is set, so it reaches the
    // connection that the window makes later.
    t.server->exec(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_read_only = on")
                       .arg(t.server->databaseName()));
}

// A column the table requires, without a default, which the grid has no column for.
void requiredHiddenColumn(GridFormTest &test)
{
    auto &t = static_cast<NavigatorRefusalTest &>(test);
    // A NOT NULL column needs a value for rows the table already holds, so it is added with a
    // default, which is then dropped to leave new rows without one.
    t.server->exec(QStringLiteral("ALTER TABLE item ADD COLUMN \"等级\" integer NOT NULL DEFAULT 1"));
    t.server->exec(QStringLiteral("ALTER TABLE item ALTER COLUMN \"等级\" DROP DEFAULT"));
}

// The two writable cases are the baseline for their drivers. The last case refuses inserts only:
// its set is Next, Last, Delete, Edit and Refresh, and why stays null so that the other buttons
// keep their names.
const RefusalCase refusalCases[] = {
    {"WritableFile", Driver::Sqlite, [](GridFormTest &) {}, browsingFirstRow, nullptr, nullptr},
    {"ReadOnlyFile", Driver::Sqlite, readOnlyFile, movingOnly,
     "Table2 is read-only: the database file {file} of alias '报表' cannot be written", nullptr},
    {"WritableServer", Driver::Postgres, [](GridFormTest &) {}, browsingFirstRow, nullptr, nullptr},
    {"RoleWithoutUpdate", Driver::Postgres, roleWithoutUpdate, movingOnly,
     "Table2 is read-only: user '{role}' may not change table 'item' in the database of alias '报表'", nullptr},
    {"ReadOnlyServer", Driver::Postgres, readOnlyServer, movingOnly,
     "Table2 is read-only: the PostgreSQL server of alias '报表' takes no changes (it is a read-only server)",
     nullptr},
    {"RequiredColumnTheGridLacks", Driver::Postgres, requiredHiddenColumn,
     browsingFirstRow & ~TDBNavigator::TButtonSet(TDBNavigator::nbInsert), nullptr,
     "Table2 takes no new rows here: field '等级' must have a value and has no default, and DBGrid1 has no "
     "column for it"},
};

TEST_P(NavigatorRefusalTest, ButtonsThatCannotWorkAreDisabledAndSayWhy)
{
    const RefusalCase &c = GetParam();
    openForm({row(QStringLiteral("a"), 10), row(QStringLiteral("b"), 20)}, [&] {
        // Must come before the switch of user below, since it changes file modes and sets
        // asNobody.
        c.prepare(*this);
        if (asNobody) {
            // Only the file system ids change, so the process can take them back afterwards. When
            // the user id leaves 0, Linux also drops the right to pass over file modes, which is
            // what makes the modes count.
            setfsgid(65534);
            setfsuid(65534);
        }
    });
    // Restored before the first ASSERT of this body, so a failure there cannot leave later tests
    // running with the other user's ids.
    if (asNobody) {
        setfsuid(0);
        setfsgid(0);
    }
    // Done for each case, as unsetting a missing variable does no harm, while a leftover one would
    // reach later connections.
    qunsetenv("PGPASSWORD");
    ASSERT_TRUE(table()->active()) << dialogs.takeErrors().toStdString();
    table()->first();
    QString why = c.why ? QString::fromUtf8(c.why) : QString();
    // The path is asked for only when there is a file database. Where a text has no marker,
    // replace leaves it as it is.
    why.replace(QStringLiteral("{file}"), database ? database->databasePath() : QString());
    why.replace(QStringLiteral("{role}"), role);
    const std::pair<Btn, const char *> names[] = {
        {TDBNavigator::nbFirst, "First record"},   {TDBNavigator::nbPrior, "Prior record"},
        {TDBNavigator::nbNext, "Next record"},     {TDBNavigator::nbLast, "Last record"},
        {TDBNavigator::nbInsert, "Insert record"}, {TDBNavigator::nbDelete, "Delete record"},
        {TDBNavigator::nbEdit, "Edit record"},     {TDBNavigator::nbPost, "Post edit"},
        {TDBNavigator::nbCancel, "Cancel edit"},   {TDBNavigator::nbRefresh, "Refresh data"}};
    for (const auto &[which, name] : names) {
        const QToolButton *button = form->DBNavigator1->button(which);
        QString tip = QString::fromUtf8(name);
        const bool changesRows = (TDBNavigator::nbInsert | TDBNavigator::nbDelete | TDBNavigator::nbEdit
                                  | TDBNavigator::nbPost | TDBNavigator::nbCancel)
                                     .testFlag(which);
        // Post and Cancel are included: they are disabled here in any case, but must still give
        // the reason.
        if (changesRows && !why.isEmpty()) {
            tip = why;
        }
        // Comes after the general reason so that insert's own wins. With
        // RequiredColumnTheGridLacks, insert shows insertWhy while delete still shows "Delete
        // record".
        if (which == TDBNavigator::nbInsert && c.insertWhy) {
            tip = QString::fromUtf8(c.insertWhy);
        }
        EXPECT_EQ(button->isEnabled(), c.enabled.testFlag(which)) << name;
        EXPECT_EQ(button->toolTip(), tip) << name;
    }
    // Nor does the grid's own key for a delete ask a question whose yes is refused.
    const qlonglong rows = storedCount();
    selectCell(0, QStringLiteral("项目"));
    press(Qt::Key_Delete, Qt::ControlModifier);
    // Goes by why alone, so RequiredColumnTheGridLacks takes the other branch: a table that
    // refuses only new rows still lets this row be deleted after one question.
    if (!why.isEmpty()) {
        EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions;
        ASSERT_EQ(dialogs.errors.size(), 1);
        // The error repeats the tooltip's text, apart from a full stop that the message box may
        // add at its end.
        EXPECT_EQ(dialogs.errors.front().text, withFullStopIfAfterDot(why));
        EXPECT_EQ(storedCount(), rows);
    } else {
        EXPECT_EQ(dialogs.questions.size(), 1);
        EXPECT_EQ(storedCount(), rows - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(States, NavigatorRefusalTest, testing::ValuesIn(refusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
