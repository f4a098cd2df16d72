#pragma once

#include "TButton.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TForm.h"
#include "TTable.h"

#include <functional>

namespace reporting {
class BuildProgress;
}

// The main window: the layout table in a grid with a navigator, and the buttons "打印预览"
// (builds and previews the report) and "打印" (no action). Its components are made from
// Unit1.form and owned by the window.
class LayoutPage;
class StatusLine;

class TForm1 : public TForm {
    Q_OBJECT

public:
    TDataSource *DataSource1 = nullptr;
    TTable *Table2 = nullptr;
    TDBGrid *DBGrid1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;

    Q_INVOKABLE void Button1Click(QObject *Sender);

    explicit TForm1(QWidget *owner = nullptr);

    // The line at the window's foot saying where the table lives and whether it can be edited;
    // owned by the window.
    StatusLine *statusLine() const { return m_statusLine; }
    // The page the preview follows and moves elements on; owned by the window.
    LayoutPage *layoutPage() const { return m_layoutPage; }

    // Puts two elements on the report's title band for every row of the report view, as the
    // preview shows them (Button1Click), and says in the preview's status what the layout
    // misses. Opens the report view when it is closed and leaves it open.
    //
    // Told to `progress` row by row, the elements of the last layout wait off the band until the
    // caller keeps the new one (keepLayout) or drops it (dropLayout); false when `progress`
    // stopped it, the last layout back in place. Without `progress` the new layout is kept.
    bool layOutReport(reporting::BuildProgress *progress = nullptr);
    void keepLayout();
    void dropLayout();

    // Tests lend the progress window a clock of their own (milliseconds).
    void setProgressClock(std::function<qint64()> clock) { m_progressClock = std::move(clock); }

private:
    std::function<qint64()> m_progressClock;
    QString m_statusBefore;
    StatusLine *m_statusLine = nullptr;
    LayoutPage *m_layoutPage = nullptr;
};

extern TForm1 *Form1;
