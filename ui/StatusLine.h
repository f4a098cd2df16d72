#pragma once

#include <QLabel>
#include <QString>

class TTable;

// What the main window's status line says about the layout table.
struct TableStatus {
    QString table;           // the table's name
    QString location;        // where it lives, in the user's words (TTable::location()); empty: not open
    bool connectionLost = false;
    QString editRefusal;     // why its rows cannot be changed; empty: they can
};

// The status line's text: where the table lives, whether other programs' changes show by
// themselves (or that the connection to the server is lost), and why the rows cannot be
// edited when they cannot. In the user's language.
QString statusLineText(const TableStatus &status);
// The status of an open or closed table, as the line shows it.
TableStatus tableStatus(const TTable &table);

// The line at the foot of the main window, kept up to date with the table: after every change
// of its state and at each look of its watch for other programs' changes. Owned by its window;
// the table is borrowed and must outlive it (both belong to the window).
class StatusLine : public QLabel {
    Q_OBJECT

public:
    StatusLine(TTable *table, QWidget *parent);
    void refresh();

private:
    TTable *m_table;
};
