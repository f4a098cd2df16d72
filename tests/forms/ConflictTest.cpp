// A post that another user's change or deletion refused is a question for the user: the box
// shows what is stored now beside what this user has, and each way out leaves the table as the
// user chose, checked against the row as it is stored then, on a file and on a server.
#include "GridFormFixture.h"

#include <QToolButton>

namespace {

using forms::ConflictChoice;

struct ConflictCase {
    const char *name;
    bool deleted;                          // the other user deletes row 1, else sets its com to 99
    std::vector<ConflictChoice> choices;   // the answers to the boxes, in order
    const char *changeWhileShown;          // SQL the other user runs while the first box is up
    int boxes;                             // how many boxes were shown
    std::vector<const char *> stored;      // "ID|项目|com" of each row in the end
    DataSetState state;                    // the data set's state in the end
};

// The table's rows as "ID|项目|com".
class ConflictRows : public GridFormTest {
protected:
    QStringList storedRows() const
    {
        QStringList rows;
        for (const QVariantList &row : stored()) {
            rows.append(QStringLiteral("%1|%2|%3").arg(row.value(0).toString(), row.value(1).toString(),
                                                       row.value(2).toString()));
        }
        return rows;
    }
};

class ConflictTest : public ConflictRows, public testing::WithParamInterface<std::tuple<Driver, ConflictCase>> {
protected:
    Driver driver() const override { return std::get<0>(GetParam()); }
};

TEST_P(ConflictTest, TheChoiceDecidesWhatIsStored)
{
    const ConflictCase &c = std::get<1>(GetParam());
    openForm({row(QStringLiteral("a"), 10).content(QStringLiteral("x")), row(QStringLiteral("b"), 20).content(QStringLiteral("y"))});
    selectCell(0, QStringLiteral("项目"));
    type(QStringLiteral("mine"));
    exec(c.deleted ? QStringLiteral("DELETE FROM item WHERE \"ID\" = 1")
                   : QStringLiteral("UPDATE item SET com = 99 WHERE \"ID\" = 1"));
    dialogs.choices.assign(c.choices.begin(), c.choices.end());
    if (c.changeWhileShown) {
        dialogs.whileShown = [&] { exec(QString::fromUtf8(c.changeWhileShown)); };
    }

    form->DBNavigator1->button(TDBNavigator::nbPost)->click();

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    ASSERT_EQ(dialogs.conflicts.size(), c.boxes);
    const forms::RowConflict &box = dialogs.conflicts.front();
    EXPECT_EQ(box.deleted, c.deleted);
    EXPECT_EQ(box.key, 1);
    EXPECT_EQ(box.message, c.deleted ? QStringLiteral("The row with ID 1 was deleted by another user since it was "
                                                      "read; your changes are kept in the editor")
                                     : QStringLiteral("The row with ID 1 was changed by another user since it was "
                                                      "read; your changes are kept in the editor"));
    ASSERT_EQ(box.fields.size(), 6);
    const forms::RowConflict::Field &item = box.fields.at(1);
    const forms::RowConflict::Field &com = box.fields.at(2);
    EXPECT_EQ(item.name, QStringLiteral("项目"));
    EXPECT_EQ(item.typed, QStringLiteral("mine"));
    EXPECT_TRUE(item.typedInto);
    EXPECT_EQ(item.stored, c.deleted ? QString() : QStringLiteral("a"));
    EXPECT_EQ(com.typed, QStringLiteral("10"));
    EXPECT_FALSE(com.typedInto);
    EXPECT_EQ(com.stored, c.deleted ? QString() : QStringLiteral("99"));
    if (c.boxes > 1) {
        EXPECT_EQ(dialogs.conflicts.at(1).fields.at(2).stored, QStringLiteral("55")) << "the second box shows the third change";
    }

    QStringList expected;
    for (const char *row : c.stored) {
        expected.append(QString::fromUtf8(row));
    }
    EXPECT_EQ(storedRows(), expected);
    EXPECT_EQ(table()->state(), c.state);
    if (c.state == DataSetState::Edit) {
        EXPECT_EQ(table()->fieldByName(QStringLiteral("项目"))->asString(), QStringLiteral("mine"));
    } else {
        // What the grid shows is what is stored.
        const std::optional<qint64> key = table()->currentKey();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(table()->fieldByName(QStringLiteral("项目"))->asString(),
                  storedValue(QStringLiteral("项目"), *key).toString());
        EXPECT_EQ(grid()->editor(), nullptr);
    }
}

const ConflictCase cases[] = {
    {"ChangedKeepMine", false, {ConflictChoice::KeepMine}, nullptr, 1, {"1|mine|99", "2|b|20"}, DataSetState::Browse},
    {"ChangedKeepMineIsCheckedAgainstTheNewRow", false, {ConflictChoice::KeepMine, ConflictChoice::KeepMine},
     "UPDATE item SET com = 55 WHERE \"ID\" = 1", 2, {"1|mine|55", "2|b|20"}, DataSetState::Browse},
    {"ChangedTakeTheirs", false, {ConflictChoice::TakeTheirs}, nullptr, 1, {"1|a|99", "2|b|20"}, DataSetState::Browse},
    {"ChangedCopyAsNewRow", false, {ConflictChoice::CopyAsNewRow}, nullptr, 1, {"1|a|99", "2|b|20", "3|mine|10"},
     DataSetState::Browse},
    {"ChangedKeepEditing", false, {ConflictChoice::KeepEditing}, nullptr, 1, {"1|a|99", "2|b|20"}, DataSetState::Edit},
    {"DeletedInsertAsNewRow", true, {ConflictChoice::CopyAsNewRow}, nullptr, 1, {"2|b|20", "3|mine|10"},
     DataSetState::Browse},
    {"DeletedTakeTheirs", true, {ConflictChoice::TakeTheirs}, nullptr, 1, {"2|b|20"}, DataSetState::Browse},
    {"DeletedKeepEditing", true, {ConflictChoice::KeepEditing}, nullptr, 1, {"2|b|20"}, DataSetState::Edit},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConflictTest, testing::Combine(allDrivers, testing::ValuesIn(cases)),
                         [](const auto &info) {
                             return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// A delete another user's change refused is the same question, with the ways out a delete
// has; one the other user's deletion refused says so, with nothing to choose.
struct DeleteCase {
    const char *name;
    const char *otherUser;               // SQL the other user runs on row 1 after this one read it
    std::vector<ConflictChoice> choices; // the answers to the box
    bool box;                            // whether the box was shown (else an error)
    std::vector<const char *> stored;    // "ID|项目|com" of each row in the end
};

void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteConflictTest : public ConflictRows, public testing::WithParamInterface<std::tuple<Driver, DeleteCase>> {
protected:
    Driver driver() const override { return std::get<0>(GetParam()); }
};

TEST_P(DeleteConflictTest, SaysWhichAndOffersWhatADeleteCanDo)
{
    const DeleteCase &c = std::get<1>(GetParam());
    openForm({row(QStringLiteral("a"), 10), row(QStringLiteral("b"), 20)});
    exec(QString::fromUtf8(c.otherUser));
    dialogs.choices.assign(c.choices.begin(), c.choices.end());

    form->DBNavigator1->button(TDBNavigator::nbDelete)->click();

    if (c.box) {
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
        ASSERT_EQ(dialogs.conflicts.size(), 1);
        const forms::RowConflict &box = dialogs.conflicts.front();
        EXPECT_TRUE(box.deleting);
        EXPECT_FALSE(box.deleted);
        EXPECT_EQ(box.message, QStringLiteral("The row with ID 1 was changed by another user since it was read; it "
                                              "was not deleted"));
        ASSERT_EQ(box.fields.size(), 6);
        EXPECT_EQ(box.fields.at(2).name, QStringLiteral("com"));
        EXPECT_EQ(box.fields.at(2).stored, QStringLiteral("99"));
        EXPECT_EQ(box.fields.at(2).typed, QStringLiteral("10")) << "as this user read it";
    } else {
        EXPECT_TRUE(dialogs.conflicts.isEmpty());
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors.front().text, QStringLiteral("The row with ID 1 was deleted by another user already; "
                                                              "there was nothing left to delete."));
    }
    QStringList expected;
    for (const char *row : c.stored) {
        expected.append(QString::fromUtf8(row));
    }
    EXPECT_EQ(storedRows(), expected);
    EXPECT_EQ(table()->state(), DataSetState::Browse);
    if (c.box) {
        // What the grid shows is what is stored.
        const std::optional<qint64> key = table()->currentKey();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(table()->fieldByName(QStringLiteral("com"))->asString(),
                  storedValue(QStringLiteral("com"), *key).toString());
    }
}

const DeleteCase deleteCases[] = {
    {"ChangedDeleteAnyway", "UPDATE item SET com = 99 WHERE \"ID\" = 1", {ConflictChoice::KeepMine}, true,
     {"2|b|20"}},
    {"ChangedKeepTheRow", "UPDATE item SET com = 99 WHERE \"ID\" = 1", {ConflictChoice::TakeTheirs}, true,
     {"1|a|99", "2|b|20"}},
    {"DeletedAlready", "DELETE FROM item WHERE \"ID\" = 1", {}, false, {"2|b|20"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeleteConflictTest, testing::Combine(allDrivers, testing::ValuesIn(deleteCases)),
                         [](const auto &info) {
                             return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

} // namespace
