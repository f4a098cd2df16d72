#pragma once

#include "ReportDocument.h"

#include <QObject>
#include <QString>

#include <optional>

namespace reporting {

// What a preview window asks of the program that laid its report out, so that the page follows
// the program's data and its elements can be placed by eye. The report engine knows nothing of
// where that data lives: the program implements this over its own tables and lends it to the
// report (TQuickRep::setPageSource()), and knows its elements on the page by the tags it gave
// them (ElementBox::tag).
//
// A place is a distance in the report's pixels along the page's diagonal: an element of the
// source stands at (place, place) from its band's corner.
class PageSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~PageSource() override;

    // The page built again from the data as it is now. Raises what building raises.
    virtual ReportDocument rebuild() = 0;
    // The status bar's line for a page this source built: what the layout misses, or empty.
    virtual QString pageStatus(const ReportDocument &document) const = 0;
    // Why no element can be moved, as the end of a sentence ("the database file ... cannot be
    // written"); empty when they can.
    virtual QString moveRefusal() const = 0;
    // The element tagged `tag` in a few words for its tooltip; empty for an element the source
    // does not know, which cannot be moved.
    virtual QString elementName(qint64 tag) const = 0;
    // Where the element tagged `tag` stands in the page last built; nullopt when unknown.
    virtual std::optional<int> elementPlace(qint64 tag) const = 0;
    // A place as the user knows it, shown while an element is dragged ("com 52").
    virtual QString placeText(int place) const = 0;
    // The place nearest to `place` that an element can be given.
    virtual int nearestPlace(qint64 place) const = 0;
    // Gives the element tagged `tag` the place `place` (nearestPlace() of it) and returns the
    // place given. Raises Exception with the sentence to show when the data refuses it (changed
    // by someone else since the page was built, say); nothing is written then.
    virtual int moveElement(qint64 tag, qint64 place) = 0;

signals:
    // The data the page is built from changed: rebuild() gives the page as it is now.
    void changed();
};

} // namespace reporting
