// A post that another user's change or deletion refused is a question for the user: the box
// shows what is stored now beside what this user has, and each way out leaves the table as the
// user chose, checked against the row as it is stored then, on a file and on a server.
#include "ConflictBox.h"
#include "GridFormFixture.h"

#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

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
    std::vector<const char *> shown;       // "ID|项目|com" of each row the grid shows in the end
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

    // The grid's rows as "ID|项目|com", as its cells show them.
    QStringList gridRows() const
    {
        QCoreApplication::processEvents();
        const QAbstractItemModel *model = grid()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (const char *field : {"ID", "项目", "com"}) {
                cells.append(model->index(row, column(QString::fromUtf8(field))).data().toString());
            }
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    static QStringList rowsOf(const std::vector<const char *> &rows)
    {
        QStringList list;
        for (const char *row : rows) {
            list.append(QString::fromUtf8(row));
        }
        return list;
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

    // What the views are told of the edited row's cells once the box is answered: they show a
    // row being edited from what they were told, not from the model's data.
    std::vector<int> rowsSignalled;
    QMetaObject::Connection watching;
    if (!c.changeWhileShown) {
        dialogs.whileShown = [&] {
            watching = QObject::connect(grid()->model(), &QAbstractItemModel::dataChanged,
                                        [&](const QModelIndex &from, const QModelIndex &to) {
                                            for (int r = from.row(); r <= to.row(); ++r) {
                                                rowsSignalled.push_back(r);
                                            }
                                        });
        };
    }

    form->DBNavigator1->button(TDBNavigator::nbPost)->click();
    QObject::disconnect(watching);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    ASSERT_EQ(dialogs.conflicts.size(), c.boxes);
    if (c.state == DataSetState::Edit && !c.deleted) {
        EXPECT_NE(std::find(rowsSignalled.begin(), rowsSignalled.end(), 0), rowsSignalled.end())
            << "the grid was not told that the edited row shows the other user's values";
    }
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

    EXPECT_EQ(storedRows(), rowsOf(c.stored));
    EXPECT_EQ(gridRows(), rowsOf(c.shown)) << "the grid shows what is stored, and the typing where it is kept";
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
    {"ChangedKeepMine", false, {ConflictChoice::KeepMine}, nullptr, 1, {"1|mine|99", "2|b|20"}, DataSetState::Browse,
     {"1|mine|99", "2|b|20"}},
    {"ChangedKeepMineIsCheckedAgainstTheNewRow", false, {ConflictChoice::KeepMine, ConflictChoice::KeepMine},
     "UPDATE item SET com = 55 WHERE \"ID\" = 1", 2, {"1|mine|55", "2|b|20"}, DataSetState::Browse,
     {"1|mine|55", "2|b|20"}},
    {"ChangedTakeTheirs", false, {ConflictChoice::TakeTheirs}, nullptr, 1, {"1|a|99", "2|b|20"}, DataSetState::Browse,
     {"1|a|99", "2|b|20"}},
    {"ChangedCopyAsNewRow", false, {ConflictChoice::CopyAsNewRow}, nullptr, 1, {"1|a|99", "2|b|20", "3|mine|10"},
     DataSetState::Browse, {"1|a|99", "2|b|20", "3|mine|10"}},
    // Going on editing keeps the typing over the row as the box showed it stored: the field the
    // other user changed shows their value, and it is what the next post is checked against.
    {"ChangedKeepEditing", false, {ConflictChoice::KeepEditing}, nullptr, 1, {"1|a|99", "2|b|20"}, DataSetState::Edit,
     {"1|mine|99", "2|b|20"}},
    {"DeletedInsertAsNewRow", true, {ConflictChoice::CopyAsNewRow}, nullptr, 1, {"2|b|20", "3|mine|10"},
     DataSetState::Browse, {"2|b|20", "3|mine|10"}},
    {"DeletedTakeTheirs", true, {ConflictChoice::TakeTheirs}, nullptr, 1, {"2|b|20"}, DataSetState::Browse,
     {"2|b|20"}},
    {"DeletedKeepEditing", true, {ConflictChoice::KeepEditing}, nullptr, 1, {"2|b|20"}, DataSetState::Edit,
     {"1|mine|10", "2|b|20"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConflictTest, testing::Combine(allDrivers, testing::ValuesIn(cases)),
                         [](const auto &info) {
                             return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// After "go on editing", the row is checked against what the box showed stored: a change of
// another field by the other user is taken over quietly, one of a field this user typed into
// is asked about again, as is a third change made meanwhile.
struct EditOnCase {
    const char *name;
    const char *otherUser;       // SQL the other user runs on row 1 before the first post
    const char *afterTheBox;     // SQL the other user runs after the first box; may be null
    int boxes;                   // how many boxes the two posts showed
    const char *stored;          // "ID|项目|com" of row 1 in the end
};

class EditOnTest : public ConflictRows, public testing::WithParamInterface<std::tuple<Driver, EditOnCase>> {
protected:
    Driver driver() const override { return std::get<0>(GetParam()); }
};

TEST_P(EditOnTest, TheNextPostIsCheckedAgainstTheRowTheBoxShowed)
{
    const EditOnCase &c = std::get<1>(GetParam());
    openForm({row(QStringLiteral("a"), 10), row(QStringLiteral("b"), 20)});
    selectCell(0, QStringLiteral("项目"));
    type(QStringLiteral("mine"));
    exec(QString::fromUtf8(c.otherUser));
    dialogs.choices = {ConflictChoice::KeepEditing, ConflictChoice::TakeTheirs};
    form->DBNavigator1->button(TDBNavigator::nbPost)->click();
    ASSERT_EQ(dialogs.conflicts.size(), 1);
    ASSERT_EQ(table()->state(), DataSetState::Edit);
    if (c.afterTheBox) {
        exec(QString::fromUtf8(c.afterTheBox));
    }

    form->DBNavigator1->button(TDBNavigator::nbPost)->click();

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).text.toStdString();
    EXPECT_EQ(dialogs.conflicts.size(), c.boxes);
    EXPECT_EQ(storedRows().value(0), QString::fromUtf8(c.stored));
    EXPECT_EQ(gridRows().value(0), QString::fromUtf8(c.stored));
    EXPECT_EQ(table()->state(), DataSetState::Browse);
}

const EditOnCase editOnCases[] = {
    {"OtherFieldIsTakenOver", "UPDATE item SET com = 99 WHERE \"ID\" = 1", nullptr, 1, "1|mine|99"},
    // The second box is answered "take theirs".
    {"SameFieldIsAskedAgain", "UPDATE item SET \"项目\" = 'theirs' WHERE \"ID\" = 1", nullptr, 2, "1|theirs|10"},
    {"ThirdChangeIsAskedAgain", "UPDATE item SET com = 99 WHERE \"ID\" = 1",
     "UPDATE item SET com = 77 WHERE \"ID\" = 1", 2, "1|a|77"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditOnTest, testing::Combine(allDrivers, testing::ValuesIn(editOnCases)),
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
    EXPECT_EQ(storedRows(), rowsOf(c.stored));
    EXPECT_EQ(gridRows(), rowsOf(c.stored)) << "the grid shows what is stored";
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

// The box shows each kind of value as the grid's cell does: the same text (a long one cut
// as the cell cuts it) and, for a value stored in another form than its field holds, the same
// note. Another program puts the value into row 1; this user types into 项目 while the other
// user changes line, so the value is on both sides of the box.
struct ValueCase {
    const char *name;
    const char *field;    // the field holding the value
    const char *sqlite;   // the value as the sqlite3 shell writes it
    const char *postgres; // as psql would; null where the server's types cannot hold it
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValueKindTest : public ConflictRows, public testing::WithParamInterface<std::tuple<Driver, ValueCase>> {
protected:
    Driver driver() const override { return std::get<0>(GetParam()); }

    QString cell(int row, const QString &field, int role = Qt::DisplayRole) const
    {
        return grid()->model()->index(row, column(field)).data(role).toString();
    }
};

TEST_P(ValueKindTest, TheBoxShowsItAsTheGridDoes)
{
    const ValueCase &c = std::get<1>(GetParam());
    const QString field = QString::fromUtf8(c.field);
    openForm({row(QStringLiteral("a"), 10).content(QStringLiteral("x")), row(QStringLiteral("b"), 20)});
    const QString put = QStringLiteral("UPDATE item SET \"%1\" = %2 WHERE \"ID\" = 1")
                            .arg(field, QString::fromUtf8(driver() == Driver::Sqlite ? c.sqlite : c.postgres));
    if (driver() == Driver::Sqlite) {
        sqliteShell(put);
    } else {
        exec(put);
    }
    form->DBNavigator1->button(TDBNavigator::nbRefresh)->click();
    selectCell(0, QStringLiteral("项目"));
    type(QStringLiteral("mine"));
    const QString typedCell = cell(0, field);
    const QString typedNote = cell(0, field, Qt::ToolTipRole);
    exec(QStringLiteral("UPDATE item SET line = line + 1 WHERE \"ID\" = 1"));
    dialogs.choices = {ConflictChoice::TakeTheirs};

    form->DBNavigator1->button(TDBNavigator::nbPost)->click();

    ASSERT_EQ(dialogs.conflicts.size(), 1) << dialogs.errors;
    const forms::RowConflict &box = dialogs.conflicts.front();
    const QString storedCell = cell(0, field);
    const QString storedNote = cell(0, field, Qt::ToolTipRole);
    EXPECT_EQ(storedCell, typedCell) << "the other user changed line only";
    int at = -1;
    for (int i = 0; i < box.fields.size(); ++i) {
        if (box.fields.at(i).name == field) {
            at = i;
        }
    }
    ASSERT_GE(at, 0);
    EXPECT_EQ(box.fields.at(at).typed, typedCell);
    EXPECT_EQ(box.fields.at(at).typedNote, typedNote);
    EXPECT_EQ(box.fields.at(at).stored, storedCell);
    EXPECT_EQ(box.fields.at(at).storedNote, storedNote);
    EXPECT_FALSE(box.fields.at(at).differs);

    // And so does the box itself.
    forms::ConflictBox shown(box);
    auto *table = shown.findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    for (int column : {1, 2}) {
        const QTableWidgetItem *item = table->item(at, column);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), storedCell) << "column " << column;
        EXPECT_EQ(item->toolTip(), storedNote) << "column " << column;
        EXPECT_EQ(item->font().italic(), !storedNote.isEmpty()) << "column " << column;
        EXPECT_EQ(item->background().style() == Qt::NoBrush, true) << "the same value is not marked as differing";
    }
}

// A long text is longer than a cell shows (DBGridModel::ShownCharacters).
const ValueCase valueCases[] = {
    {"True", "是否打印", "1", "true"},
    {"False", "是否打印", "0", "false"},
    {"Null", "内容", "NULL", "NULL"},
    {"Number", "com", "-7", "-7"},
    // Longer than the server's 内容 takes; a file keeps what another program stored.
    {"LongText", "内容", "substr(replace(hex(zeroblob(2500)), '0', '长'), 1, 5000)", nullptr},
    {"RealInANumberField", "com", "1.5", nullptr},
    {"TextInANumberField", "com", "'abc'", nullptr},
    {"DateInANumberField", "com", "date('2026-12-17')", nullptr},
    {"BlobInAText", "内容", "x'00ff10'", nullptr},
    {"TwoInABoolean", "是否打印", "2", nullptr},
};

std::vector<std::tuple<Driver, ValueCase>> valueKinds()
{
    std::vector<std::tuple<Driver, ValueCase>> all;
    for (const ValueCase &c : valueCases) {
        all.emplace_back(Driver::Sqlite, c);
        if (c.postgres) {
            all.emplace_back(Driver::Postgres, c);
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueKindTest, testing::ValuesIn(valueKinds()), [](const auto &info) {
    return driverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
});

} // namespace
