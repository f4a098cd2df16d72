#include "ProgramFixture.h"

#include "AliasFile.h"
#include "PageInspector.h"
#include "PageSource.h"
#include "PreviewCanvas.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "SqliteShell.h"
#include "TTable.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

// The band's corner lies at the 10 mm margins; one report pixel is 25.4 / 96 mm.
constexpr double BandMm = 10.0;
constexpr double MmPerPixel = 25.4 / 96.0;

// Keeps the preview open while the test acts on it, then closes it as the user would.
class OpenPreviewHost : public reporting::WindowPreviewHost {
public:
    struct Answers : TQRPreviewWindow::Dialogs {
        void showError(QWidget *, const QString &message) override { errors.append(message); }
        QStringList errors;
    };

    void show(TQRPreviewWindow &window) override
    {
        window.setDialogs(&answers);
        window.resize(900, 1000);
        window.show();
    }
    void wait(TQRPreviewWindow &window) override
    {
        if (whileOpen) {
            whileOpen(window);
        }
        window.close();
    }

    std::function<void(TQRPreviewWindow &)> whileOpen;
    Answers answers;
};

enum class Store { File, Server };

// The program over a layout table in a file made by the sqlite3 shell or on the tests' server,
// and a way to read back what is stored, past the program.
class PlaceByEye : public ProgramFixture {
protected:
    void startOn(Store store, const std::vector<LayoutRow> &rows)
    {
        if (store == Store::File) {
            database = std::make_unique<testsupport::LayoutDatabase>(rows);
            database->exportConfigToEnvironment();
        } else {
            server = std::make_unique<testsupport::ServerLayoutDatabase>(testServer(), rows);
            server->exportConfigToEnvironment();
        }
        application = std::make_unique<TApplication>();
        application->Initialize();
        application->CreateForm(Form1);
        application->CreateForm(Form2);
        Form2->QuickRep1->setPixelsPerInch(96);
        Form2->QuickRep1->setPreviewHost(&open);
    }

    void TearDown() override
    {
        application.reset();
        database.reset();
        server.reset();
    }

    QList<QVariantList> query(const QString &sql) const
    {
        return database ? database->query(sql) : server->query(sql);
    }
    QVariant stored(const QString &column, qint64 id) const
    {
        const QList<QVariantList> rows = query(QStringLiteral("SELECT \"%1\" FROM item WHERE \"ID\" = %2").arg(column).arg(id));
        return rows.isEmpty() ? QVariant() : rows.front().value(0);
    }
    // Another program's statement, past this one: the sqlite3 shell on a file, a session of
    // its own on the server.
    void otherProgram(const QString &sql) const
    {
        if (database) {
            testsupport::runSqliteShell(database->databasePath(), sql);
        } else {
            server->exec(sql);
        }
    }

    void preview(std::function<void(TQRPreviewWindow &)> whileOpen)
    {
        open.whileOpen = std::move(whileOpen);
        Form1->Button1->click();
    }

    static void drag(TQRPreviewWindow &window, qint64 id, QPoint by)
    {
        PreviewCanvas *canvas = window.canvas();
        const QRectF box = canvas->elementRect(id);
        ASSERT_FALSE(box.isNull()) << "no element of ID " << id;
        const QPoint from = box.center().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + by / 2);
        QTest::mouseMove(canvas, from + by);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + by);
    }

    // Where the page's elements of a row stand, read from the page shown: the corners of the
    // boxes carrying the row's ID, in millimetres.
    static QList<QPointF> cornersOf(const TQRPreviewWindow &window, qint64 id)
    {
        QList<QPointF> corners;
        for (const reporting::ElementBox &box : window.document().elementBoxes.value(0)) {
            if (box.tag == id) {
                corners.append(box.box.topLeft() / 100.0);
            }
        }
        return corners;
    }

    OpenPreviewHost open;
    std::unique_ptr<testsupport::ServerLayoutDatabase> server;
};

struct MoveCase {
    const char *name;
    double zoom;
    QPoint drag;                     // screen pixels; (0, 0): a key instead
    int key = 0;
    Qt::KeyboardModifiers modifiers = {};
    int change = 0;                  // of com
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class Moves : public PlaceByEye, public testing::WithParamInterface<std::tuple<MoveCase, Store>> {};

// A drag moves along the page's diagonal by its projection onto it, whatever the zoom; an arrow
// moves one pixel, ten with Shift. The stored com changes, both elements of the row move on
// the page rebuilt, the grid's view holds the new value, and other rows stay where they were.
TEST_P(Moves, WriteTheNewComThroughTheGridsView)
{
    const auto &[c, store] = GetParam();
    startOn(store, {row(u"内容"_s, 100).content(u"标题"_s), row(u"com"_s, 300).content(u"别的"_s)});
    preview([&, c = c](TQRPreviewWindow &window) {
        ASSERT_EQ(window.logicalDpiX(), 96) << "the table's pixels assume a 96 dpi screen";
        ASSERT_TRUE(window.canvas()->elementsMovable()) << window.statusText().toStdString();
        window.setZoomFactor(c.zoom);
        if (c.key == 0) {
            drag(window, 1, c.drag);
        } else {
            QTest::mouseClick(window.canvas(), Qt::LeftButton, {}, window.canvas()->elementRect(1).center().toPoint());
            ASSERT_EQ(window.canvas()->selectedElement(), 1);
            QTest::keyClick(window.canvas(), Qt::Key(c.key), c.modifiers);
        }
        EXPECT_TRUE(open.answers.errors.isEmpty()) << open.answers.errors.join(u'\n').toStdString();
        const double expectedMm = BandMm + (100 + c.change) * MmPerPixel;
        const QList<QPointF> corners = cornersOf(window, 1);
        ASSERT_EQ(corners.size(), 2);
        for (const QPointF &corner : corners) {
            EXPECT_NEAR(corner.x(), expectedMm, 0.01);
            EXPECT_NEAR(corner.y(), expectedMm, 0.01);
        }
        ASSERT_TRUE(Form1->Table2->locate(1));
        EXPECT_EQ(Form1->Table2->fieldByName(u"com"_s)->asInteger(), 100 + c.change);
    });
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 100 + c.change);
    EXPECT_EQ(stored(u"com"_s, 2).toLongLong(), 300);
    EXPECT_EQ(stored(u"内容"_s, 1).toString(), u"标题"_s);
}

INSTANTIATE_TEST_SUITE_P(
    DragsAndKeys, Moves,
    testing::Combine(
        testing::Values(MoveCase{"DownRightAt100", 1.0, {30, 30}, 0, {}, 30},
                        MoveCase{"UpLeftAt100", 1.0, {-12, -8}, 0, {}, -10},
                        MoveCase{"AcrossTheDiagonalAt100", 1.0, {25, -25}, 0, {}, 0},
                        MoveCase{"DownRightAt50", 0.5, {20, 20}, 0, {}, 40},
                        MoveCase{"DownRightAt200", 2.0, {20, 20}, 0, {}, 10},
                        MoveCase{"RightOnlyAt200", 2.0, {40, 0}, 0, {}, 10},
                        MoveCase{"ArrowRight", 1.0, {}, Qt::Key_Right, {}, 1},
                        MoveCase{"ArrowUp", 2.0, {}, Qt::Key_Up, {}, -1},
                        MoveCase{"ShiftArrowDownAt50", 0.5, {}, Qt::Key_Down, Qt::ShiftModifier, 10},
                        MoveCase{"ShiftArrowLeft", 1.0, {}, Qt::Key_Left, Qt::ShiftModifier, -10},
                        MoveCase{"DeleteDoesNothing", 1.0, {}, Qt::Key_Delete, {}, 0}),
        testing::Values(Store::File, Store::Server)),
    [](const testing::TestParamInfo<std::tuple<MoveCase, Store>> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Store::File ? "File" : "Server");
    });

TEST_F(PlaceByEye, ADragOnARowAnotherProgramChangedIsRefusedAndWritesNothing)
{
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s), row(u"com"_s, 300)});
    // The grid rests on another row, so the move reads the dragged row afresh: the check is
    // against the row the page showed, not against what that read finds.
    Form1->Table2->last();
    preview([&](TQRPreviewWindow &window) {
        // Before the watch looks again: the page still shows the row as it was.
        otherProgram(u"UPDATE item SET \"内容\" = '别人的' WHERE ID = 1;"_s);
        drag(window, 1, {30, 30});
        ASSERT_EQ(open.answers.errors.size(), 1);
        EXPECT_EQ(open.answers.errors.front(),
                  u"The row with ID 1 was changed by another user since it was read; nothing was written"_s);
        EXPECT_TRUE(window.statusText().contains(open.answers.errors.front())) << window.statusText().toStdString();
    });
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 100);
    EXPECT_EQ(stored(u"内容"_s, 1).toString(), u"别人的"_s);
}

// What the sqlite3 shell stores in a row's other columns: values of every storage class,
// nulls and texts far longer than their field. The page keeps the row as it was built from
// it; a move compares that with the row now, so each value must come back as it was read.
struct StoredCase {
    const char *name;
    const char *set;       // SQL assignments for row 1 before the preview
    const char *change;    // another program's assignments after the page showed; "" for none
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredValues : public PlaceByEye, public testing::WithParamInterface<StoredCase> {};

// Unchanged, the row moves and keeps every other value as stored (type and bytes); changed by
// another program, even from a null to an empty text or past the start of a long text, the move
// is refused and writes nothing.
TEST_P(StoredValues, AMoveComparesEveryValueAsTheShellStoredIt)
{
    const StoredCase &c = GetParam();
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s), row(u"com"_s, 300)});
    otherProgram(u"UPDATE item SET %1 WHERE ID = 1;"_s.arg(QString::fromUtf8(c.set)));
    const QString others = u"SELECT quote(\"项目\"), quote(line), quote(\"内容\"), quote(\"是否打印\") FROM item WHERE ID = 1"_s;
    Form1->Table2->refresh();
    const bool changed = *c.change != '\0';
    QList<QVariantList> before;
    preview([&](TQRPreviewWindow &window) {
        if (changed) {
            otherProgram(u"UPDATE item SET %1 WHERE ID = 1;"_s.arg(QString::fromUtf8(c.change)));
        }
        before = query(others);
        window.setZoomFactor(1.0);
        drag(window, 1, {30, 30});
        if (changed) {
            ASSERT_EQ(open.answers.errors.size(), 1);
            EXPECT_EQ(open.answers.errors.front(),
                      u"The row with ID 1 was changed by another user since it was read; nothing was written"_s);
        } else {
            EXPECT_TRUE(open.answers.errors.isEmpty()) << open.answers.errors.join(u'\n').toStdString();
        }
    });
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), changed ? 100 : 130);
    EXPECT_EQ(query(others), before);
}

INSTANTIATE_TEST_SUITE_P(
    ShellMade, StoredValues,
    testing::Values(StoredCase{"NullText", "\"内容\" = NULL", ""},
                    StoredCase{"EmptyText", "\"内容\" = ''", ""},
                    StoredCase{"NullsWhereTheTableAllowsThem", "line = NULL, \"项目\" = NULL, \"内容\" = NULL", ""},
                    StoredCase{"BlobInAText", "\"内容\" = X'00FF41'", ""},
                    StoredCase{"RealInAnInteger", "line = 2.5", ""},
                    StoredCase{"TextInAnInteger", "line = 'abc'", ""},
                    StoredCase{"TextFarLongerThanItsField", "\"内容\" = hex(zeroblob(10000)) || '尾'", ""},
                    StoredCase{"NullBecameEmpty", "\"内容\" = NULL", "\"内容\" = ''"},
                    StoredCase{"EmptyBecameNull", "\"内容\" = ''", "\"内容\" = NULL"},
                    StoredCase{"LongTextLengthenedPastItsStart", "\"内容\" = hex(zeroblob(10000)) || '尾'",
                               "\"内容\" = hex(zeroblob(10000)) || '尾巴'"},
                    StoredCase{"FlagTrueBecameFalse", "\"是否打印\" = 1", "\"是否打印\" = 0"},
                    StoredCase{"BlobBecameTheSameText", "\"内容\" = X'41'", "\"内容\" = 'A'"}),
    [](const testing::TestParamInfo<StoredCase> &info) { return std::string(info.param.name); });

TEST_F(PlaceByEye, UndoPostsTheOldComBackMoveByMove)
{
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s), row(u"com"_s, 300)});
    preview([&](TQRPreviewWindow &window) {
        window.setZoomFactor(1.0);
        // Ctrl+Z is the window's shortcut: it reaches an active window.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        drag(window, 1, {20, 20});
        drag(window, 2, {-10, -10});
        EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 120);
        EXPECT_EQ(stored(u"com"_s, 2).toLongLong(), 290);
        QTest::keyClick(window.canvas(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(stored(u"com"_s, 2).toLongLong(), 300);
        EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 120);
        QTest::keyClick(window.canvas(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 100);
        // Nothing left to undo: a third press writes nothing.
        EXPECT_FALSE(window.undoMove());
        EXPECT_NEAR(cornersOf(window, 1).value(0).x(), BandMm + 100 * MmPerPixel, 0.01);
        EXPECT_TRUE(open.answers.errors.isEmpty()) << open.answers.errors.join(u'\n').toStdString();
    });
}

// Tab steps through the elements in the order the rows were laid out, then leaves the page
// for the tools; the arrow keys move the one it reached.
TEST_F(PlaceByEye, TabReachesTheElementsInLayoutOrder)
{
    startOn(Store::File, {row(u"内容"_s, 300).content(u"标题"_s), row(u"com"_s, 100), row(u"ID"_s, 200)});
    preview([&](TQRPreviewWindow &window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        PreviewCanvas *canvas = window.canvas();
        canvas->setFocus(Qt::OtherFocusReason);
        QList<qint64> reached;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(canvas, Qt::Key_Tab);
            reached.append(canvas->selectedElement());
        }
        EXPECT_EQ(reached, (QList<qint64>{1, 2, 3}));
        QTest::keyClick(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(canvas->selectedElement(), 2);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Tab);
        QTest::keyClick(canvas, Qt::Key_Tab);
        EXPECT_EQ(canvas->selectedElement(), 0);
        EXPECT_FALSE(canvas->hasFocus()) << "past the last element Tab goes on to the tools";
    });
    EXPECT_EQ(stored(u"com"_s, 2).toLongLong(), 110);
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 300);
}

// A layout of thousands of rows: the page keeps every row as it read it, the first, the last
// and those between, and a move of the last one compares and writes that row.
TEST_F(PlaceByEye, EveryRowOfALongLayoutIsKeptAsRead)
{
    constexpr int Rows = 3000;
    std::vector<LayoutRow> rows;
    for (int i = 0; i < Rows; ++i) {
        rows.push_back(row(i % 2 ? u"内容"_s : u"com"_s, 10 + i % 400).content(u"第%1行的内容"_s.arg(i + 1)));
    }
    startOn(Store::File, rows);
    preview([&](TQRPreviewWindow &) {
        reporting::PageSource *source = Form2->QuickRep1->pageSource();
        ASSERT_NE(source, nullptr);
        for (const qint64 id : {1, 2, 1000, 1999, 2000, Rows - 1, Rows}) {
            const int i = int(id) - 1;
            EXPECT_EQ(source->elementName(id),
                      u"ID %1, 项目 '%2', com %3"_s.arg(id).arg(i % 2 ? u"内容"_s : u"com"_s).arg(10 + i % 400));
        }
        EXPECT_EQ(source->elementName(Rows + 1), QString());
        EXPECT_EQ(source->moveElement(Rows, 5), 5);
        EXPECT_EQ(source->elementPlace(Rows), 5);
    });
    EXPECT_EQ(stored(u"com"_s, Rows).toLongLong(), 5);
    EXPECT_EQ(stored(u"内容"_s, Rows).toString(), u"第%1行的内容"_s.arg(Rows));
    EXPECT_EQ(stored(u"com"_s, Rows - 1).toLongLong(), 10 + (Rows - 2) % 400);
}

// com is an integer field: a move past what it takes stops at its end.
TEST_F(PlaceByEye, AMoveStopsWhereTheFieldEnds)
{
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s)});
    preview([&](TQRPreviewWindow &window) {
        ASSERT_TRUE(window.moveElement(1, qint64(std::numeric_limits<qint32>::max()) + 5000));
        EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), std::numeric_limits<qint32>::max());
        ASSERT_TRUE(window.moveElement(1, qint64(std::numeric_limits<qint32>::min()) - 1));
        EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), std::numeric_limits<qint32>::min());
        EXPECT_TRUE(open.answers.errors.isEmpty()) << open.answers.errors.join(u'\n').toStdString();
    });
}

// The page keeps a long text only as its start. A move still compares the row with the whole
// text as the page was built from it: the same text lets the move through and keeps the text
// whole; a text another program made longer since refuses it.
struct LongTextCase {
    const char *name;
    const char *meanwhile;
    qint64 com;
    qint64 length;
};
class LongTextMoves : public PlaceByEye, public testing::WithParamInterface<LongTextCase> {};

TEST_P(LongTextMoves, CompareTheWholeTextAsThePageWasBuiltFromIt)
{
    const LongTextCase &c = GetParam();
    startOn(Store::File, {row(u"内容"_s, 100), row(u"com"_s, 300)});
    otherProgram(u"UPDATE item SET \"内容\" = printf('%.*c', 100000, 'x') WHERE ID = 1;"_s);
    preview([&](TQRPreviewWindow &window) {
        if (*c.meanwhile) {
            otherProgram(QString::fromUtf8(c.meanwhile));
        }
        window.moveElement(1, 130);
    });
    EXPECT_EQ(open.answers.errors.size(), *c.meanwhile ? 1 : 0) << open.answers.errors.join(u'\n').toStdString();
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), c.com);
    EXPECT_EQ(query(u"SELECT length(\"内容\") FROM item WHERE ID = 1"_s).front().value(0).toLongLong(), c.length);
}

INSTANTIATE_TEST_SUITE_P(Rows, LongTextMoves,
                         testing::Values(LongTextCase{"Unchanged", "", 130, 100000},
                                         LongTextCase{"LongerSince",
                                                      "UPDATE item SET \"内容\" = \"内容\" || 'y' WHERE ID = 1;", 100,
                                                      100001}),
                         [](const testing::TestParamInfo<LongTextCase> &info) { return std::string(info.param.name); });

// Another program's post rebuilds the open page in place, zoom and scroll kept, and the status
// line says what the new layout misses.
TEST_F(PlaceByEye, AnotherProgramsPostRebuildsTheOpenPage)
{
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s), row(u"com"_s, 300)});
    preview([&](TQRPreviewWindow &window) {
        window.setZoomFactor(2.0);
        QScrollBar *down = window.scrollArea()->verticalScrollBar();
        down->setValue(400);
        const double zoom = window.zoomFactor();
        EXPECT_EQ(window.statusText(), QString());

        // Far enough right that the last row's 内容 no longer fits on the paper.
        otherProgram(u"UPDATE item SET com = 740, \"内容\" = '一段很长的文字，放不下' WHERE ID = 2;"_s);
        const double expectedMm = BandMm + 740 * MmPerPixel;
        EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(cornersOf(window, 2).value(0).x() - expectedMm) < 0.01; }, 5000));
        EXPECT_EQ(window.zoomFactor(), zoom);
        EXPECT_EQ(down->value(), 400);
        EXPECT_EQ(window.statusText(), u"1 row's text is cut at the paper's edge: ID 2 (项目 'com')"_s);
    });
}

TEST_F(PlaceByEye, AReadOnlyTableShowsThePageAndSaysElementsCannotMove)
{
    startOn(Store::File, {row(u"内容"_s, 100).content(u"标题"_s)});
    Form1->Table2->close();
    Form1->Table2->setCachedUpdates(true);
    Form1->Table2->open();
    preview([&](TQRPreviewWindow &window) {
        EXPECT_EQ(window.statusText(), u"Elements cannot be moved: it holds cached updates, which this program never applies."_s);
        EXPECT_FALSE(window.canvas()->elementsMovable());
        EXPECT_EQ(window.canvas()->elementAt(window.canvas()->elementRect(1).center()), 0);
        const QPoint at = window.canvas()->elementRect(1).center().toPoint();
        QTest::mousePress(window.canvas(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window.canvas(), at + QPoint(30, 30));
        QTest::mouseRelease(window.canvas(), Qt::LeftButton, {}, at + QPoint(30, 30));
        EXPECT_EQ(reporting::PageInspector(window.document().pages.front()).strings().count(u"标题"_s), 2);
    });
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 100);
}

TEST_F(PlaceByEye, AServerRoleWithoutUpdateShowsThePageAndSaysWhy)
{
    startOn(Store::Server, {row(u"内容"_s, 100).content(u"标题"_s)});
    // A clerk who may read the layouts but not change them (roles are the server's, not the
    // database's: named after the test's database so that none is met twice).
    const QString looker = server->databaseName() + u"_looker"_s;
    server->exec(u"CREATE ROLE %1 LOGIN PASSWORD 'Look-Only-3'"_s.arg(looker));
    server->exec(u"GRANT SELECT ON item TO %1"_s.arg(looker));
    application.reset();
    db::ServerSettings settings = server->settings();
    settings.user = looker;
    testsupport::writeServerAliasFile(server->configPath(), LayoutTable::alias(), settings);
    qputenv("PGPASSWORD", "Look-Only-3");
    application = std::make_unique<TApplication>();
    application->Initialize();
    application->CreateForm(Form1);
    application->CreateForm(Form2);
    qunsetenv("PGPASSWORD");
    Form2->QuickRep1->setPixelsPerInch(96);
    Form2->QuickRep1->setPreviewHost(&open);
    preview([&](TQRPreviewWindow &window) {
        EXPECT_TRUE(window.statusText().startsWith(u"Elements cannot be moved: "_s)) << window.statusText().toStdString();
        EXPECT_TRUE(window.statusText().contains(looker)) << window.statusText().toStdString();
        EXPECT_FALSE(window.canvas()->elementsMovable());
    });
    EXPECT_EQ(stored(u"com"_s, 1).toLongLong(), 100);
}

} // namespace
