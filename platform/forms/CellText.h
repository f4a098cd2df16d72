#pragma once

#include "TDataSet.h"

#include <QColor>
#include <QString>
#include <QVariant>

// What a data grid's cell shows of a value, for the grid and for whatever shows a row's values
// beside it (the conflict box), so that the two read alike.
namespace forms {

// Characters a cell shows at most of a text: the start of a longer one, marked as cut.
constexpr qsizetype CellShownCharacters = 1000;
QString shownText(const QString &text);
// A value as a cell shows it: shownText() of its display text.
QString cellText(const QVariant &value);
// For a value stored in another form than `field` holds, the sentence saying so, which a cell
// gives as its tooltip while it shows the value in foreignInk() and italics; empty for any
// other value.
QString foreignNote(const QVariant &value, const TField *field);
QColor foreignInk();

} // namespace forms
