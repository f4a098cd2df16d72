#pragma once

#include "TButton.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TForm.h"
#include "TTable.h"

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
    void layOutReport();

private:
    StatusLine *m_statusLine = nullptr;
    LayoutPage *m_layoutPage = nullptr;
};

extern TForm1 *Form1;
