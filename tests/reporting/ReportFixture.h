#pragma once

#include "EventLoopPreviewHost.h"
#include "LayoutDatabase.h"
#include "PageInspector.h"
#include "ReportBuilder.h"
#include "TQRBand.h"
#include "TQRDBText.h"
#include "TQuickRep.h"
#include "TTable.h"

#include <QObject>
#include <QString>

#include <memory>
#include <ostream>

// A report window's parts as the program has them: a report at 96 pixels per inch on A4 with
// 10 mm margins, one title band, and a report view of a layout database of the test's own.
// The window object owns the components, as a window does.
class ReportFixture {
public:
    explicit ReportFixture(const std::vector<LayoutRow> &rows = defaultRows())
        : database(rows), session(database.session())
    {
        report = new TQuickRep(&window);
        report->setPixelsPerInch(96);
        report->setPreviewHost(&standardPreviews);
        band = new TQRBand(&window);
        band->setReport(report);
        band->setBandType(TQRBand::rbTitle);
        band->setHeight(299);

        table = new TTable(&window);
        table->setObjectName(QStringLiteral("Table1"));
        table->setSession(session.get());
        table->setDatabaseName(LayoutTable::alias());
        table->setTableName(LayoutTable::tableName());
        table->open();
        table->last();
    }

    // Two rows; the report view rests on the last: 项目 "内容", com 42, 内容 "甲乙 text".
    static std::vector<LayoutRow> defaultRows()
    {
        return {{QString::fromUtf8("项目"), 10, 1, QString::fromUtf8("第一行"), true},
                {QString::fromUtf8("内容"), 42, 2, QString::fromUtf8("甲乙 text"), true}};
    }

    // An element on the title band reading `field` of the report view, placed in pixels.
    TQRDBText *addText(const QString &field, int left, int top, TQRBand *on = nullptr)
    {
        auto *element = new TQRDBText(&window);
        element->setBand(on ? on : band);
        element->setDataSet(table);
        element->setDataField(field);
        element->setLeft(left);
        element->setTop(top);
        return element;
    }

    // The host a report window lends its report, as the program's does.
    reporting::EventLoopPreviewHost standardPreviews;
    QObject window;
    testsupport::LayoutDatabase database;
    std::unique_ptr<db::Session> session;
    TQuickRep *report = nullptr;
    TQRBand *band = nullptr;
    TTable *table = nullptr;
};

// The one text on a page that reads `text`; fails the test when there is not exactly one.
inline const reporting::RecordedText *findText(const QList<reporting::RecordedText> &texts, const QString &text)
{
    const reporting::RecordedText *found = nullptr;
    int count = 0;
    for (const reporting::RecordedText &candidate : texts) {
        if (candidate.text == text) {
            found = &candidate;
            ++count;
        }
    }
    return count == 1 ? found : nullptr;
}
