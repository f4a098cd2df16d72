#pragma once

#include "EDatabaseError.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class TDataSet;

// Other: a column of a type this program has no field kind for (a real, a date, a blob), shown
// as text and never written.
enum class FieldKind { String, Integer, AutoInc, Boolean, Other };

// One field of a data set: reads and writes the data set's current row.
//
// A field object is either made by its data set when it opens (owned by the data set, gone when
// it closes), or persistent: declared in a window description, owned by the window, attached to
// its data set through the DataSet property, and checked against the table when the data set
// opens.
//
// Values are QVariant: an invalid QVariant is a null; strings are QString, integers qint32
// (held as int), booleans bool. A value stored in another form than the field's kind holds
// (text in an integer column, a blob in a string one) is a ForeignValue, shown as stored, read
// by asInteger() and asBoolean() as the database converts it, and kept as it is unless the user
// types over it.
class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(TDataSet *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(bool Required READ required WRITE setRequired)

public:
    ~TField() override;

    virtual FieldKind kind() const = 0;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    TDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet *dataSet);
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Characters a string field holds at most; 0 for no limit and for other kinds.
    virtual int size() const { return 0; }
    // True for a field whose column the program never writes: an auto-increment key, a column
    // of another kind, a generated column.
    bool readOnly() const { return m_readOnly || kind() == FieldKind::AutoInc || kind() == FieldKind::Other; }
    // Set by the data set on open, from what the column is.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Characters as size() counts them: code points, so a character outside the Basic
    // Multilingual Plane is one, though QString holds it in two UTF-16 units.
    static qsizetype characterCount(const QString &text);

    // Position in the data set's field list, -1 while not attached to an open data set.
    int index() const { return m_index; }

    // The current row's value (the edit buffer's while editing). Raises EDatabaseError naming
    // the field when the data set is not open.
    QVariant value() const;
    // Reads no more of a long text than the row holds.
    bool isNull() const;
    QString asString() const;   // "" for a null; as displayText()
    qint32 asInteger() const;   // 0 for a null; raises for text that is no integer
    bool asBoolean() const;     // false for a null; raises for text other than True/False
    // What a user sees in a grid cell and on a report: displayText(value()).
    QString displayText() const;
    // A value as text: "" for a null, "True"/"False" for a boolean, an integer in decimal, else
    // the value's own text. By the value's type, not the field's kind: a table hands every field
    // the type of its kind, and what another type holds is shown as it is, not reinterpreted.
    static QString displayText(const QVariant &value);
    // As displayText(), but of a long text the row was read with only the start of, that start
    // (at least some thousands of characters), with `whole` set false; the rest is not read.
    // For what shows only the beginning of a value, such as a line on a page.
    QString displayStart(bool *whole) const;

    // Writes the current row's value; the data set must be in edit or insert state.
    // Refuses (EDatabaseError naming the field) a value that does not fit: a string longer than
    // the size, an integer outside 32 bits, text that is no number or boolean. Never cuts.
    void setValue(const QVariant &value);
    // Parses user text for this kind ("" means null) and writes it through setValue.
    // Integers: optional sign and decimal digits, spaces around ignored. Booleans: True/False,
    // T/F, Yes/No, Y/N, 1/0 or a language's words (i18n::Language; 是/否), in any case.
    // Full-width digits, signs and letters (an input method's full-width mode) count as their
    // ASCII forms.
    void setText(const QString &text);

    // Checks a value against this field's kind and size without writing it, and returns it in
    // the field's type (QString, int, bool; invalid for a null). Raises EDatabaseError naming
    // the field.
    QVariant validated(const QVariant &value) const;

protected:
    explicit TField(QObject *owner = nullptr);

private:
    friend class TDataSet;
    void checkReadable() const;
    qint32 validatedInteger(const QVariant &value) const;
    bool validatedBoolean(const QVariant &value) const;

    QString m_fieldName;
    QPointer<TDataSet> m_dataSet;
    bool m_required = false;
    bool m_readOnly = false;
    int m_index = -1;
};

class TStringField : public TField {
    Q_OBJECT
    Q_PROPERTY(int Size READ size WRITE setSize)
public:
    Q_INVOKABLE explicit TStringField(QObject *owner = nullptr) : TField(owner) {}
    FieldKind kind() const override { return FieldKind::String; }
    // 0: no limit (a TEXT column).
    int size() const override { return m_size; }
    void setSize(int size) { m_size = size; }

private:
    int m_size = 20;
};

class TIntegerField : public TField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIntegerField(QObject *owner = nullptr) : TField(owner) {}
    FieldKind kind() const override { return FieldKind::Integer; }
};

// Filled in by the database on insert; read-only to the user.
class TAutoIncField : public TIntegerField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAutoIncField(QObject *owner = nullptr) : TIntegerField(owner) {}
    FieldKind kind() const override { return FieldKind::AutoInc; }
};

class TBooleanField : public TField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBooleanField(QObject *owner = nullptr) : TField(owner) {}
    FieldKind kind() const override { return FieldKind::Boolean; }
};

// A column the program shows but has no kind for: its value is its text (a number as SQLite
// writes it, a blob as its size). Made by a table on open, never declared.
class TOtherField : public TField {
    Q_OBJECT
public:
    explicit TOtherField(QObject *owner = nullptr) : TField(owner) {}
    FieldKind kind() const override { return FieldKind::Other; }
};
