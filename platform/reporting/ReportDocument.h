#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QSizeF>
#include <QString>

namespace reporting {

// A built report: its pages as vector recordings, drawn once when the report was built, and
// what a printer or PDF writer needs to know about the paper. A value: copies share the
// recordings, and nothing done to the report afterwards changes them.
struct ReportDocument {
    // One recording per page, in paper units (hundredths of a millimetre) from the sheet's
    // top-left corner; each one's bounding rectangle is the whole sheet.
    QList<QPicture> pages;
    // The sheet (upright) and how it is turned.
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The sheet as printed, in millimetres (turned for landscape).
    QSizeF paperMm;
    QString title;
    int copies = 1;
    bool duplex = false;
    // Counting from 1; 0 is "from the first" and "to the last".
    int firstPage = 0;
    int lastPage = 0;
};

} // namespace reporting
