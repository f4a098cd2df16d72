#include "Unit1.h"

#include "LayoutCheck.h"
#include "LayoutPage.h"
#include "ReportGeometry.h"
#include "BuildProgressWindow.h"
#include "StatusLine.h"
#include "Unit2.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *owner) : TForm(owner)
{
    loadDescription(QStringLiteral(":/ui/Unit1.form"));
    DataSource1 = component<TDataSource>("DataSource1");
    Table2 = component<TTable>("Table2");
    DBGrid1 = component<TDBGrid>("DBGrid1");
    DBNavigator1 = component<TDBNavigator>("DBNavigator1");
    Button1 = component<TButton>("Button1");
    Button2 = component<TButton>("Button2");
    // Below the navigator, across the window: not a component of the description, which
    // keeps the window as it was designed.
    // It takes the rest of the window's height: a server alias's place with a lost connection
    // or a refusal runs to two or three lines.
    m_statusLine = new StatusLine(Table2, this);
    const int top = 452;
    m_statusLine->setGeometry(8, top, 675, std::max(20, height() - top - 4));
    m_layoutPage = new LayoutPage(this);
}

// Turns every layout row into two data text elements on the title band and previews the report.
// Both elements of a row stand at (com, com): stored layouts rely on the top coming from com,
// not from line. Every element prints its field from the row the report view rests on when
// the report is built, the last one.
void TForm1::Button1Click(QObject * /*Sender*/)
{
    // The preview reads the table: what the grid shows typed but not yet posted is posted
    // first, as leaving the row would. A refusal raises, is shown, and no preview opens.
    postPendingEdits();

    // Once the work takes half a second, a window over this one shows how far it has come, and
    // Esc stops it: the report and the preview's page stay as they were.
    BuildProgressWindow progress(this);
    if (m_progressClock) {
        progress.setClock(m_progressClock);
    }
    // The new layout is kept or dropped as soon as the page is built, before the window shows.
    struct Settle : reporting::BuildProgress {
        TForm1 &form;
        BuildProgressWindow &window;
        Settle(TForm1 &form, BuildProgressWindow &window) : form(form), window(window) {}
        bool step(Stage stage, qint64 done, qint64 total) override { return window.step(stage, done, total); }
        void finished() override
        {
            window.finished();
            if (Form2->QuickRep1->previewStopped()) {
                form.dropLayout();
            } else {
                form.keepLayout();
            }
        }
    } settle(*this, progress);
    if (!layOutReport(&settle)) {
        progress.finished();
        Form2->Table1->close();
        return;
    }
    // An open preview follows the table and moves its elements through the grid's view.
    Form2->QuickRep1->setPageSource(m_layoutPage);
    Form2->QuickRep1->setBuildProgress(&settle);
    try {
        Form2->QuickRep1->Preview();
    } catch (...) {
        Form2->QuickRep1->setBuildProgress(nullptr);
        throw;
    }
    Form2->QuickRep1->setBuildProgress(nullptr);
    Form2->Table1->close();
}

void TForm1::keepLayout()
{
    Form2->keepRun();
    m_layoutPage->keepLayout();
}

void TForm1::dropLayout()
{
    Form2->dropRun();
    m_layoutPage->abandonLayout();
    Form2->QuickRep1->setPreviewStatus(m_statusBefore);
}

bool TForm1::layOutReport(reporting::BuildProgress *progress)
{
    // A preview shows only this run's layout: elements of earlier runs would keep places and
    // field names the user may have changed since. They wait off the band until this run is
    // kept.
    Form2->startRun();
    m_statusBefore = Form2->QuickRep1->previewStatus();

    Form2->QuickRep1->page()->setPaperSize(TQRPage::Custom);
    if (!Form2->Table1->active()) {
        Form2->Table1->open();
    }
    const TQRPage *page = Form2->QuickRep1->page();
    TTable *view = Form2->Table1;
    LayoutCheck check(reporting::bandOrigin(page->leftMargin(), page->topMargin(), 0), page->paperTenths(),
                      Form2->QuickRep1->pixelsPerInch(),
                      [view](const QString &name) { return view->findField(name) != nullptr; });
    m_layoutPage->startLayout();
    // The page shows the layout as it was at one moment: a change another workstation commits
    // half-way through the walk waits for the next preview.
    const TDataSet::ReadSnapshot snapshot(*Form2->Table1);
    // A layout names a few fields over and over: each element keeps the one string of its
    // name instead of a copy of its own, read from its row, that outlives the row.
    QSet<QString> names;
    const auto name = [&names](const QString &read) { return *names.insert(read); };
    // m1 ends up holding the run's last second element. It is set once the walk stops, also
    // when a step raised: a guarded pointer set at every row would give every second element
    // a guard block of its own for the rest of its life.
    TQRDBText *second = nullptr;
    const auto setM1 = qScopeGuard([&second] {
        if (second) {
            Form2->m1 = second;
        }
    });
    Form2->Table1->first();
    qint64 rows = 0;
    while (!Form2->Table1->eof()) {
        if (progress && !progress->step(reporting::BuildProgress::Stage::Layout, ++rows, 0)) {
            second = nullptr;
            dropLayout();
            return false;
        }
        check.add(Form2->Table1ID->asInteger(),
                  Form2->Table1BDEDesigner->isNull() ? std::nullopt
                                                     : std::optional(name(Form2->Table1BDEDesigner->asString())),
                  Form2->Table1com->asInteger());
        m_layoutPage->addRow(*Form2->Table1);

        auto *first = new TQRDBText(Form2->runElementOwner());
        first->setBand(Form2->QRBand1);
        first->setDataSet(Form2->Table1);
        first->setDataField(name(Form2->Table1BDEDesigner->asString()));
        first->setLeft(Form2->Table1com->asInteger());
        first->setTop(Form2->Table1com->asInteger());
        first->setTag(Form2->Table1ID->asInteger());

        second = new TQRDBText(Form2->runElementOwner());
        second->setBand(Form2->QRBand1);
        second->setDataSet(Form2->Table1);
        second->setDataField(name(Form2->Table1BDEDesigner->asString()));
        second->setLeft(Form2->Table1com->asInteger());
        second->setTop(Form2->Table1com->asInteger());
        second->setTag(Form2->Table1ID->asInteger());

        Form2->Table1->next();
    }
    Form2->QuickRep1->setPreviewStatus(check.summary());
    m_layoutPage->finishLayout(std::move(check));
    if (!progress) {
        keepLayout();
    }
    return true;
}
