/*
 * Turns the layout table's state into the sentences shown at the window's foot. tableStatus()
 * copies what the table reports into a plain struct, statusLineText() words that struct without
 * touching the table, and refresh() joins the two. Table signals and a timer both lead to
 * refresh(), so it must stay cheap when nothing changed.
 */
#include "StatusLine.h"

#include "TTable.h"

#include <QTimer>

QString statusLineText(const TableStatus &status)
{
    // An empty location ends the text here, so a lost connection or an edit refusal goes
    // unmentioned.
    if (status.location.isEmpty()) {
        return StatusLine::tr("Table %1 is not open.").arg(status.table);
    }
    QString text = StatusLine::tr("Table %1 in %2.").arg(status.table, status.location);
    const QString following = status.connectionLost
                                  ? StatusLine::tr("The connection to the server is lost: changes by other programs "
                                                   "do not show until it is back, and the program connects again "
                                                   "by itself.")
                                  : StatusLine::tr("Changes by other programs show as they are made.");
    // Both texts go into one arg() call: chained calls would also replace a "%1" or "%2" inside a
    // table name or location.
    text = StatusLine::tr("%1 %2", "two sentences").arg(text, following);
    if (!status.editRefusal.isEmpty()) {
        text = StatusLine::tr("%1 %2", "two sentences")
                   .arg(text, StatusLine::tr("The rows cannot be changed: %1.").arg(status.editRefusal));
    }
    return text;
}

TableStatus tableStatus(const TTable &table)
{
    TableStatus status;
    status.table = table.tableName();
    status.location = table.location();
    status.connectionLost = table.connectionLost();
    status.editRefusal = table.editRefusal();
    return status;
}

StatusLine::StatusLine(TTable *table, QWidget *parent) : QLabel(parent), m_table(table)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(table, &TDataSet::stateChanged, this, &StatusLine::refresh);
    connect(table, &TDataSet::dataChanged, this, &StatusLine::refresh);
    // A lost connection shows at the watch's next look, not only at the user's next action.
    auto *watch = new QTimer(this);
    watch->setInterval(TTable::watchIntervalMs);
    connect(watch, &QTimer::timeout, this, &StatusLine::refresh);
    watch->start();
    // Fills the label at once, before the first signal or timeout.
    refresh();
}

void StatusLine::refresh()
{
    const QString text = statusLineText(tableStatus(*m_table));
    // Setting equal text at each timeout would drop the user's mouse selection.
    if (text != this->text()) {
        setText(text);
        setToolTip(text);
    }
}
