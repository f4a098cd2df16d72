#include "CellText.h"

#include "ForeignValue.h"

#include <QCoreApplication>

namespace forms {

namespace {

// Why a cell shows what it does, for a value stored in another form than its field holds.
QString foreignExplained(const ForeignValue &foreign, FieldKind kind)
{
    QString stored;
    switch (foreign.stored.typeId()) {
    case QMetaType::LongLong:
        stored = QCoreApplication::translate("DBGrid", "the number %1").arg(foreign.stored.toLongLong());
        break;
    case QMetaType::Double:
        stored = QCoreApplication::translate("DBGrid", "a real number");
        break;
    case QMetaType::QByteArray:
        stored = foreign.textBytes ? QCoreApplication::translate("DBGrid", "text that is not valid UTF-8")
                                   : QCoreApplication::translate("DBGrid", "a blob");
        break;
    default:
        stored = QCoreApplication::translate("DBGrid", "text");
        break;
    }
    QString holds;
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        holds = QCoreApplication::translate("DBGrid", "whole numbers");
        break;
    case FieldKind::Boolean:
        holds = QCoreApplication::translate("DBGrid", "True or False");
        break;
    default:
        holds = QCoreApplication::translate("DBGrid", "text");
        break;
    }
    return QCoreApplication::translate("DBGrid", "The database holds %1 here, where this field takes %2. It is "
                                                 "shown as stored and stays as it is unless you type over it.")
        .arg(stored, holds);
}

} // namespace

QString shownText(const QString &text)
{
    // A cell shows one elided line; laying out a value of millions of characters (SQLite does
    // not enforce a column's size) to elide it took seconds and hundreds of megabytes per paint.
    if (text.size() <= CellShownCharacters) {
        return text;
    }
    const qsizetype cut = text.at(CellShownCharacters - 1).isHighSurrogate() ? CellShownCharacters + 1 : CellShownCharacters;
    return text.left(cut) + QChar(0x2026);
}

QString cellText(const QVariant &value)
{
    return shownText(TField::displayText(value));
}

QString foreignNote(const QVariant &value, const TField *field)
{
    const ForeignValue *foreign = foreignValue(value);
    return foreign && field ? foreignExplained(*foreign, field->kind()) : QString();
}

QColor foreignInk()
{
    return QColor(0xA0, 0x30, 0x00);
}

} // namespace forms
