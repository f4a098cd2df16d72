#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// A value a file made by another tool stores in a column of a kind it is not: text or a real
// in an integer column, a blob or text that is not UTF-8 in a string column, 2 or 'x' in a
// boolean one. Rows hold it as it is stored, so that a post which leaves the cell alone writes
// nothing over it and finds the row unchanged, and a grid shows what is there, not what a
// conversion makes of it.
struct ForeignValue {
    // As stored: qlonglong, double, QString, or QByteArray (a blob, or text whose bytes are
    // not UTF-8 when `textBytes`).
    QVariant stored;
    bool textBytes = false;
    // What the field's kind reads of it, as the database converts it (abc → 0 in an integer
    // field, 2 → true in a boolean one): for a report that needs a number or a truth value.
    QVariant converted;

    // What a user sees of it: the text, the number as the database writes it, a blob by its
    // size.
    QString shown;

    // The same value as stored; the rest follows from it.
    friend bool operator==(const ForeignValue &a, const ForeignValue &b)
    {
        return a.textBytes == b.textBytes && a.stored == b.stored;
    }
};

Q_DECLARE_METATYPE(ForeignValue)

// The foreign value a QVariant holds, or null.
inline const ForeignValue *foreignValue(const QVariant &value)
{
    return value.typeId() == qMetaTypeId<ForeignValue>() ? static_cast<const ForeignValue *>(value.constData())
                                                         : nullptr;
}
