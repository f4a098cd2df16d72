#include "GridFormFixture.h"

#include <QToolButton>

namespace {

using Btn = TDBNavigator::TNavigateBtn;

const Btn allButtons[] = {TDBNavigator::nbFirst,  TDBNavigator::nbPrior,  TDBNavigator::nbNext,
                          TDBNavigator::nbLast,   TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                          TDBNavigator::nbEdit,   TDBNavigator::nbPost,   TDBNavigator::nbCancel,
                          TDBNavigator::nbRefresh};

struct StateCase {
    const char *name;
    bool empty;
    void (*setUp)(TTable *);
    TDBNavigator::TButtonSet enabled;
};

class NavigatorStateTest : public GridFormTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(NavigatorStateTest, ButtonsFollowTheDataSetsState)
{
    const StateCase &c = GetParam();
    openForm(c.empty ? std::vector<LayoutRow>{} : LayoutTable::sampleRows());
    c.setUp(table());
    for (const Btn which : allButtons) {
        const QToolButton *button = form->DBNavigator1->button(which);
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

class DBNavigatorTest : public GridFormTest {};
class DBNavigatorDriverTest : public GridFormDriverTest {};
INSTANTIATE_TEST_SUITE_P(Drivers, DBNavigatorDriverTest, allDrivers, driverTestName);

TEST_P(DBNavigatorDriverTest, InsertAndPostGiveTheRowItsIdFromTheDatabase)
{
    openForm(LayoutTable::sampleRows());
    TDBNavigator *navigator = form->DBNavigator1;
    navigator->button(TDBNavigator::nbInsert)->click();
    ASSERT_EQ(table()->state(), DataSetState::Insert);
    table()->fieldByName(QStringLiteral("项目"))->setText(QStringLiteral("内容"));
    table()->fieldByName(QStringLiteral("是否打印"))->setText(QStringLiteral("True"));
    navigator->button(TDBNavigator::nbPost)->click();

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    const QVariant newest = query(QStringLiteral("SELECT MAX(\"ID\") FROM item")).value(0).value(0);
    EXPECT_EQ(newest.toLongLong(), qlonglong(LayoutTable::sampleRows().size() + 1));
    EXPECT_EQ(table()->fieldByName(QStringLiteral("ID"))->asInteger(), newest.toInt());
}

TEST_P(DBNavigatorDriverTest, DeleteAsksUnlessConfirmDeleteIsOff)
{
    openForm(LayoutTable::sampleRows());
    const qlonglong rows = storedCount();
    TDBNavigator *navigator = form->DBNavigator1;

    dialogs.answers = {false};
    navigator->button(TDBNavigator::nbDelete)->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Delete the row with ID 1 (项目 “项目”)?"));
    EXPECT_EQ(storedCount(), rows);

    navigator->setConfirmDelete(false);
    navigator->button(TDBNavigator::nbDelete)->click();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(storedCount(), rows - 1);
}

TEST_P(DBNavigatorDriverTest, PostTakesWhatIsTypedInTheGrid)
{
    openForm(LayoutTable::sampleRows());
    selectCell(0, QStringLiteral("内容"));
    type(QStringLiteral("typed"));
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
    QCoreApplication::processEvents();
    EXPECT_TRUE(navigator->button(TDBNavigator::nbNext)->isVisible());
    EXPECT_FALSE(navigator->button(TDBNavigator::nbPrior)->isVisible());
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
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        table()->close();
        table()->setCachedUpdates(readOnly);
        table()->open();
        EXPECT_EQ(table()->editRefusal(),
                  readOnly ? QStringLiteral("it holds cached updates, which this program never applies") : QString());
        for (const auto &[which, tip] : changing) {
            QToolButton *button = form->DBNavigator1->button(which);
            EXPECT_EQ(button->isEnabled(), !readOnly) << tip;
            EXPECT_EQ(button->toolTip(), readOnly ? why : QString::fromUtf8(tip));
        }
        EXPECT_EQ(form->DBNavigator1->button(TDBNavigator::nbNext)->toolTip(), QStringLiteral("Next record"));
    }
}
