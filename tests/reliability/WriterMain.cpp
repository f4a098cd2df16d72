// The writer: a small program that works on the layout table the way the main window does
// (TTable over a session), for tests that kill it or run two of it at once. It reports on
// stdout, one line per event, flushed at once so that a parent can trust every line it read:
//
//   writer <config> append <tag> [count [gated]]
//                                             posts new rows made by PostedRow::make(tag, n),
//                                             n = 0, 1, ...; after each post returns prints
//                                             "posted <n> <ID>"; forever without a count
//   writer <config> persist <tag> <count> [gated]
//                                             as append, but a post the database refuses is
//                                             posted again, as a user would, up to 50 times:
//                                             "retry <n> <message>" for each refusal, then
//                                             "posted <n> <ID>"; "gave up <n>" when it never
//                                             went through
//   writer <config> edit <ID> <tag> <count> [gated]
//                                             edits row ID count times (内容 and com from
//                                             PostedRow::make(tag, n)), "posted <n> <ID>"
//   writer <config> hold <ID> <内容>           edits row ID, types the value, prints "editing",
//                                             waits for a line on stdin, posts, and prints
//                                             "posted" or "refused <message>", then
//                                             "state <Browse|Edit> <内容 in the editor>"
//   writer <config> probe                     browses the table, then tries to change it (for
//                                             files it may not write): "rows <ID,ID,...>",
//                                             "last <ID> <内容>", "can modify <yes|no>", then
//                                             for edit and for append "<what> refused: <message>"
//                                             or "<what> allowed" and "post refused: <message>"
//                                             or "posted", each followed by "state <state>"
//
// It prints "ready" once the table is open; "gated" makes it then wait for a line on stdin, so
// that a parent can let two writers go at the same moment. That line may be "go <ms>": append
// and edit then pause this long after each post, as a person would between two. Any error ends
// it with "error <message>" on stderr and exit status 1.
#include "PostedRow.h"

#include "EDatabaseError.h"
#include "LayoutTable.h"
#include "Session.h"
#include "TTable.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setFields(TTable &table, const reliability::PostedRow &row)
{
    table.fieldByName(LayoutTable::itemField())->setValue(row.item);
    table.fieldByName(LayoutTable::comField())->setValue(row.com);
    table.fieldByName(LayoutTable::lineField())->setValue(row.line);
    table.fieldByName(LayoutTable::contentField())->setValue(row.content);
    table.fieldByName(LayoutTable::printField())->setValue(row.print);
}

qint64 keyArgument(const QString &text)
{
    bool ok = false;
    const qint64 key = text.toLongLong(&ok);
    if (!ok) {
        throw EDatabaseError(QStringLiteral("'%1' is not a row ID").arg(text));
    }
    return key;
}

void locateOrFail(TTable &table, qint64 key)
{
    if (!table.locate(key)) {
        throw EDatabaseError(QStringLiteral("there is no row with ID %1").arg(key));
    }
}

void append(TTable &table, const QString &tag, int count, int pauseMs)
{
    for (int n = 0; count < 0 || n < count; ++n) {
        table.append();
        setFields(table, reliability::PostedRow::make(tag, n));
        table.post();
        say(QStringLiteral("posted %1 %2").arg(n).arg(table.currentKey().value_or(-1)));
        QThread::msleep(pauseMs);
    }
}

void persist(TTable &table, const QString &tag, int count, int pauseMs)
{
    for (int n = 0; n < count; ++n) {
        table.append();
        setFields(table, reliability::PostedRow::make(tag, n));
        bool posted = false;
        for (int attempt = 0; attempt < 50 && !posted; ++attempt) {
            try {
                table.post();
                posted = true;
            } catch (const EDatabaseError &error) {
                say(QStringLiteral("retry %1 %2").arg(n).arg(error.message()));
                QThread::msleep(10);
            }
        }
        if (!posted) {
            say(QStringLiteral("gave up %1").arg(n));
            table.cancel();
            continue;
        }
        say(QStringLiteral("posted %1 %2").arg(n).arg(table.currentKey().value_or(-1)));
        QThread::msleep(pauseMs);
    }
}

void edit(TTable &table, qint64 key, const QString &tag, int count, int pauseMs)
{
    locateOrFail(table, key);
    for (int n = 0; n < count; ++n) {
        const reliability::PostedRow row = reliability::PostedRow::make(tag, n);
        table.edit();
        table.fieldByName(LayoutTable::contentField())->setValue(row.content);
        table.fieldByName(LayoutTable::comField())->setValue(row.com);
        table.post();
        say(QStringLiteral("posted %1 %2").arg(n).arg(key));
        QThread::msleep(pauseMs);
    }
}

// The pause after each post the parent asked for with "go <ms>"; 0 for a bare line.
int waitForGo()
{
    std::string go;
    std::getline(std::cin, go);
    const QStringList words = QString::fromStdString(go).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() == 2 ? std::max(0, words.at(1).toInt()) : 0;
}

void hold(TTable &table, qint64 key, const QString &content)
{
    locateOrFail(table, key);
    table.edit();
    table.fieldByName(LayoutTable::contentField())->setValue(content);
    say(QStringLiteral("editing"));
    waitForGo();
    try {
        table.post();
        say(QStringLiteral("posted"));
    } catch (const EDatabaseError &error) {
        say(QStringLiteral("refused ") + error.message());
    }
    const QString state = table.state() == DataSetState::Edit     ? QStringLiteral("Edit")
                          : table.state() == DataSetState::Browse ? QStringLiteral("Browse")
                                                                  : QStringLiteral("other");
    say(QStringLiteral("state %1 %2").arg(state, table.fieldByName(LayoutTable::contentField())->asString()));
}

QString stateName(const TTable &table)
{
    switch (table.state()) {
    case DataSetState::Browse:
        return QStringLiteral("Browse");
    case DataSetState::Edit:
        return QStringLiteral("Edit");
    case DataSetState::Insert:
        return QStringLiteral("Insert");
    default:
        return QStringLiteral("other");
    }
}

// One attempt to change the table: `start` begins editing (edit or append), then a value is
// typed and posted. Each refusal is reported, never raised, so that every step gets its line.
template<typename Start>
void tryChange(TTable &table, const QString &what, Start start)
{
    try {
        start();
        say(what + QStringLiteral(" allowed"));
    } catch (const EDatabaseError &error) {
        say(what + QStringLiteral(" refused: ") + error.message());
        say(QStringLiteral("state ") + stateName(table));
        return;
    }
    try {
        setFields(table, reliability::PostedRow::make(QStringLiteral("probe"), 0));
        table.post();
        say(QStringLiteral("posted"));
    } catch (const EDatabaseError &error) {
        say(QStringLiteral("post refused: ") + error.message());
    }
    say(QStringLiteral("state ") + stateName(table));
}

void probe(TTable &table)
{
    QStringList keys;
    for (table.first(); !table.eof(); table.next()) {
        keys.append(QString::number(table.currentKey().value_or(-1)));
    }
    say(QStringLiteral("rows ") + keys.join(QLatin1Char(',')));
    table.last();
    say(QStringLiteral("last %1 %2")
            .arg(table.currentKey().value_or(-1))
            .arg(table.fieldByName(LayoutTable::contentField())->asString()));
    say(QStringLiteral("can modify ") + (table.canModify() ? QStringLiteral("yes") : QStringLiteral("no")));
    tryChange(table, QStringLiteral("edit"), [&] { table.edit(); });
    if (table.state() != DataSetState::Browse) {
        table.cancel();
    }
    tryChange(table, QStringLiteral("append"), [&] { table.append(); });
}

int run(const QStringList &args)
{
    if (args.size() < 3) {
        throw EDatabaseError(QStringLiteral("usage: writer <config> append|persist|edit|hold|probe ..."));
    }
    db::Session session(args.at(1));
    TTable table;
    table.setSession(&session);
    table.setDatabaseName(LayoutTable::alias());
    table.setTableName(LayoutTable::tableName());
    table.open();
    say(QStringLiteral("ready"));

    const QString &mode = args.at(2);
    const bool gated = args.constLast() == QStringLiteral("gated");
    int pauseMs = 0;
    if (gated) {
        pauseMs = waitForGo();
    }
    if (mode == QStringLiteral("append") && args.size() >= 4 && args.size() <= 6) {
        append(table, args.at(3), args.size() >= 5 ? args.at(4).toInt() : -1, pauseMs);
    } else if (mode == QStringLiteral("persist") && (args.size() == 5 || (args.size() == 6 && gated))) {
        persist(table, args.at(3), args.at(4).toInt(), pauseMs);
    } else if (mode == QStringLiteral("edit") && (args.size() == 6 || (args.size() == 7 && gated))) {
        edit(table, keyArgument(args.at(3)), args.at(4), args.at(5).toInt(), pauseMs);
    } else if (mode == QStringLiteral("hold") && args.size() == 5) {
        hold(table, keyArgument(args.at(3)), args.at(4));
    } else if (mode == QStringLiteral("probe") && args.size() == 3) {
        probe(table);
    } else {
        throw EDatabaseError(QStringLiteral("unknown or incomplete command: %1").arg(args.join(QLatin1Char(' '))));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const Exception &error) {
        std::fprintf(stderr, "error %s\n", error.what());
        return 1;
    }
}
