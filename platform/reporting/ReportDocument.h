#pragma once

#include "Page.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace reporting {

// Where an element printed on a page, and which element it was: `band` is the band's place in
// its report's list of bands and `element` the element's place in that band's list of elements,
// both when the report was built. A band printed more than once (a detail band, one printing per
// row) gives its elements a box for each printing.
struct ElementBox {
    // The box the element drew in, in the page's paper units from the sheet's corner: for a text
    // the box it is laid out in, as wide as the text when it sizes itself.
    QRectF box;
    int band = -1;
    int element = -1;
    // What the program that placed the element tagged it with (TQRPrintable::tag()), so that it
    // knows its own element again on the page; 0 when it gave none.
    qint64 tag = 0;
};

// A built report: its pages as records of what was drawn, made once when the report was built,
// and what a printer or PDF writer needs to know about the paper. A value: copies share the
// records, and nothing done to the report afterwards changes them.
struct ReportDocument {
    // One per page, in paper units (hundredths of a millimetre) from the sheet's top-left
    // corner; each one's bounding rectangle is the whole sheet.
    QList<Page> pages;
    // For each page, in the order the elements were drawn.
    QList<QList<ElementBox>> elementBoxes;
    // The sheet (upright) and how it is turned.
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The sheet as printed, in millimetres (turned for landscape).
    QSizeF paperMm;
    QString title;
    // The report's screen pixels per inch when it was built: the unit of its elements' Left and
    // Top, in which a window showing the page speaks of a place.
    double pixelsPerInch = 96;
    int copies = 1;
    bool duplex = false;
    // Counting from 1; 0 is "from the first" and "to the last".
    int firstPage = 0;
    int lastPage = 0;
};

} // namespace reporting
