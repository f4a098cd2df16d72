// Goal 4: a post through the browse view - type into a cell of the grid, then the navigator's
// post - with the durability the program ships (synchronous=FULL), in both journal modes a file
// may have (WAL, as the program's tool makes it, and the rollback journal of a file made at the
// sqlite3 shell), and for comparison with synchronous=NORMAL, measured the same way.
#include "BenchContext.h"
#include "ProgramHarness.h"
#include "Unit1.h"

#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

#include <chrono>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// While it exists, every SQLite connection opened in this process starts with
// synchronous=NORMAL and ignores later requests to change it, so that the program's own
// "PRAGMA synchronous=FULL" on open has no effect. SQLite's automatic extensions carry no
// context, hence the counter at namespace scope; it only counts the refused requests.
int refusedSynchronousChanges = 0;

int refuseSynchronous(void *, int action, const char *name, const char *value, const char *, const char *)
{
    if (action == SQLITE_PRAGMA && name && value && sqlite3_stricmp(name, "synchronous") == 0) {
        ++refusedSynchronousChanges;
        return SQLITE_IGNORE;
    }
    return SQLITE_OK;
}

int startNormal(sqlite3 *handle, char **, const sqlite3_api_routines *)
{
    const int rc = sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_set_authorizer(handle, refuseSynchronous, nullptr);
    }
    return rc;
}

using EntryPoint = void (*)();

class SynchronousNormal {
public:
    SynchronousNormal() { sqlite3_auto_extension(reinterpret_cast<EntryPoint>(startNormal)); }
    ~SynchronousNormal() { sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(startNormal)); }
    SynchronousNormal(const SynchronousNormal &) = delete;
    SynchronousNormal &operator=(const SynchronousNormal &) = delete;
};

// The main window over a table of a thousand rows of its own (posts change it), shown, with
// the grid focused on the first row's 内容 cell.
class PostFixture {
public:
    PostFixture(bool normal, BenchDatabase::Journal journal) : database(1000, journal)
    {
        refusedSynchronousChanges = 0;
        if (normal) {
            SynchronousNormal override;
            harness = std::make_unique<ProgramHarness>(database, ProgramHarness::Windows::MainOnly);
            require(refusedSynchronousChanges > 0,
                    QStringLiteral("The table's synchronous setting was not overridden"));
        } else {
            harness = std::make_unique<ProgramHarness>(database, ProgramHarness::Windows::MainOnly);
        }
        TForm1 &form = harness->main();
        harness->showFirstScreen();
        form.activateWindow();
        form.DBGrid1->setFocus();
        ProgramHarness::settle();
        const auto &columns = form.DBGrid1->model()->columns();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].title == LayoutTable::contentField()) {
                contentColumn = i;
            }
        }
        require(contentColumn >= 0, QStringLiteral("The grid shows no column 内容"));
        require(database.storedJournal() == journal, QStringLiteral("The benchmark database is not in the journal mode asked for"));
    }

    BenchDatabase database;
    std::unique_ptr<ProgramHarness> harness;
    int contentColumn = -1;
    // Posts so far: each one types a text the cell has not held.
    qint64 posts = 0;
};

void post(benchmark::State &state, BenchContext &context, bool normal, BenchDatabase::Journal journal)
{
    runGuarded(state, context, [&] {
        const bool wal = journal == BenchDatabase::Journal::Wal;
        const std::string key = std::string(wal ? "post/wal/" : "post/rollback/") + (normal ? "normal" : "full");
        PostFixture &fixture = context.fixture<PostFixture>(key, [normal, journal] {
            return std::make_unique<PostFixture>(normal, journal);
        });
        TForm1 &form = fixture.harness->main();
        QTableView *view = form.DBGrid1->view();
        double postOnly = 0;
        for (auto _ : state) {
            // The editor of the last post stays open on its cell; Esc closes it, so that each
            // round types into a cell anew.
            if (QLineEdit *open = form.DBGrid1->editor()) {
                QTest::sendKeyEvent(QTest::Click, open, Qt::Key_Escape, QString(), Qt::NoModifier);
                require(form.DBGrid1->editor() == nullptr, QStringLiteral("Esc did not close the grid's editor"));
            }
            ProgramHarness::settle();
            const Clock::time_point start = Clock::now();
            view->setCurrentIndex(form.DBGrid1->model()->index(0, fixture.contentColumn));
            // Typing as a user does: the first key opens the editor, the others go to it.
            const QString text = QStringLiteral("改%1").arg(++fixture.posts);
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, text.left(1), Qt::NoModifier);
            QLineEdit *editor = form.DBGrid1->editor();
            require(editor != nullptr, QStringLiteral("Typing into the grid opened no editor"));
            for (const QChar c : text.mid(1)) {
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            const Clock::time_point typedAt = Clock::now();
            form.DBNavigator1->click(TDBNavigator::nbPost);
            const Clock::time_point posted = Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(posted - start).count());
            postOnly += std::chrono::duration<double>(posted - typedAt).count();
            require(form.Table2->state() == DataSetState::Browse &&
                        form.Table2->fieldByName(LayoutTable::contentField())->asString() == text,
                    QStringLiteral("The post of \"%1\" did not go through: the table is in state %2 with \"%3\"")
                        .arg(text).arg(int(form.Table2->state()))
                        .arg(form.Table2->fieldByName(LayoutTable::contentField())->asString()));
            ProgramHarness::settle();
        }
        state.counters["post_click_us"] = 1e6 * postOnly / double(state.iterations());
    });
}

} // namespace

void registerPostBenchmarks(BenchContext &context)
{
    using Journal = BenchDatabase::Journal;
    // The WAL pair keeps its old names, so that earlier results stay comparable.
    const struct {
        const char *name;
        bool normal;
        Journal journal;
    } variants[] = {
        {"post_synchronous_full", false, Journal::Wal},
        {"post_synchronous_normal", true, Journal::Wal},
        {"post_rollback_synchronous_full", false, Journal::Rollback},
        {"post_rollback_synchronous_normal", true, Journal::Rollback},
    };
    for (const auto &variant : variants) {
        const bool normal = variant.normal;
        const Journal journal = variant.journal;
        benchmark::RegisterBenchmark(variant.name, [&context, normal, journal](benchmark::State &state) {
            post(state, context, normal, journal);
        })->Unit(benchmark::kMillisecond)->UseManualTime();
    }
}

} // namespace bench
