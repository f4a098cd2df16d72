/*
 * Turns the values of a data set's current row into the text, integers and booleans a program
 * works with, and checks values on their way back. A field holds no value itself: each read first
 * passes checkReadable and then asks the data set for the value at m_index, and setValue hands a
 * new one to the data set unchecked. The check is validated, which returns the value in the form
 * of the field's kind or raises EDatabaseError. The two narrower checks behind it also serve
 * asInteger and asBoolean, so stored text is read by the same rules as typed text.
 */
#include "TField.h"

#include "ForeignValue.h"
#include "Languages.h"
#include "TDataSet.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Held as 64-bit numbers so that a wide value is compared before it is narrowed to qint32.
constexpr qint64 minInteger = std::numeric_limits<qint32>::min();
constexpr qint64 maxInteger = std::numeric_limits<qint32>::max();

QString trueText()
{
    return QStringLiteral("True");
}

QString falseText()
{
    return QStringLiteral("False");
}

// Text as typed with an input method in full-width mode: its full-width forms of the ASCII
// characters (０-９, ＋, －, Ｔ...) and the ideographic space are read as the ASCII ones.
QString narrowed(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) {
            // The full-width forms lie at a fixed distance from ASCII: U+FF11 less 0xFEE0 is 0x31,
            // the digit 1.
            c = QChar(char16_t(c.unicode() - 0xFEE0));
        } else if (c.unicode() == 0x3000) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

// The words a boolean field takes, in any letter case and whatever the user's language; the
// first of each list is what it shows.
const QStringList &trueWords()
{
    // Built once, on the first call. The languages' words go after the English ones, which keeps
    // True at index 0.
    static const QStringList words = [] {
        QStringList english{QStringLiteral("True"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("Y"),
                            QStringLiteral("1")};
        for (const i18n::Language &language : i18n::languages()) {
            english.append(language.trueWords);
        }
        return english;
    }();
    return words;
}

const QStringList &falseWords()
{
    static const QStringList words = [] {
        QStringList english{QStringLiteral("False"), QStringLiteral("F"), QStringLiteral("No"), QStringLiteral("N"),
                            QStringLiteral("0")};
        for (const i18n::Language &language : i18n::languages()) {
            english.append(language.falseWords);
        }
        return english;
    }();
    return words;
}

// The pairs after True or False, as the refusal of another word lists them: "T/F, Yes/No, ...".
QString otherBooleanWords()
{
    QStringList pairs;
    // Index 0 is skipped because the message already names True and False. Words are paired by
    // position, so both lists need the same order; the shorter one ends the listing.
    for (qsizetype i = 1; i < trueWords().size() && i < falseWords().size(); ++i) {
        pairs.append(trueWords().at(i) + u'/' + falseWords().at(i));
    }
    //: Between the pairs of boolean words in "(also T/F, Yes/No, ...)".
    return pairs.join(TField::tr(", "));
}

// Bool, floating-point and text types are not counted as integers; callers treat those separately.
bool isIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The limits are spelled out in the message and must stay in step with minInteger and maxInteger.
[[noreturn]] void outOfRange(const QString &shown, const QString &field)
{
    throw EDatabaseError(TField::tr("%1 is out of range for field '%2', which holds whole numbers from "
                                    "-2147483648 to 2147483647")
                             .arg(shown, field));
}

[[noreturn]] void notAnInteger(const QString &shown, const QString &field)
{
    throw EDatabaseError(TField::tr("'%1' is not a valid integer for field '%2'").arg(shown, field));
}

} // namespace

TField::TField(QObject *owner) : QObject(owner)
{
}

// Counts a surrogate pair as one character, so a letter followed by an emoji outside the basic
// plane has size 3 but counts as 2. A surrogate without its partner counts as one.
qsizetype TField::characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

TField::~TField()
{
    if (m_dataSet) {
        m_dataSet->detachPersistent(this);
    }
}

void TField::setFieldName(const QString &name)
{
    m_fieldName = name;
}

// Null detaches the field. The check comes before any change, so a refused call leaves the field
// attached as it was.
void TField::setDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet) {
        return;
    }
    // The field list of an open data set is fixed until it closes.
    if ((m_dataSet && m_dataSet->active()) || (dataSet && dataSet->active())) {
        // Either side may be the open one; the message names the present data set first if both
        // are.
        const TDataSet *open = (m_dataSet && m_dataSet->active()) ? m_dataSet.data() : dataSet;
        throw EDatabaseError(TField::tr("Field '%1' cannot be attached to or detached from %2 while it is open")
                                 .arg(m_fieldName, open->displayName()));
    }
    // Leaves the old data set before joining the new one, so that the field is never attached to
    // both.
    if (m_dataSet) {
        m_dataSet->detachPersistent(this);
    }
    m_dataSet = dataSet;
    if (dataSet) {
        dataSet->attachPersistent(this);
    }
}

void TField::checkReadable() const
{
    if (!m_dataSet) {
        throw EDatabaseError(TField::tr("Field '%1' belongs to no data set").arg(m_fieldName));
    }
    // A negative index is refused like a closed data set, so the readers can pass m_index on as it
    // is.
    if (!m_dataSet->active() || m_index < 0) {
        throw EDatabaseError(
            TField::tr("Field '%1' cannot be read: %2 is not open").arg(m_fieldName, m_dataSet->displayName()));
    }
}

QVariant TField::value() const
{
    checkReadable();
    return m_dataSet->currentValue(m_index);
}

bool TField::isNull() const
{
    checkReadable();
    // The start of a long text is enough to tell whether there is a value, so the whole text is
    // not read for this.
    return !m_dataSet->currentValueStart(m_index).isValid();
}

QString TField::asString() const
{
    return displayText();
}

// Null reads as 0; isNull tells it from a stored 0. A stored value that is no 32-bit whole number
// raises.
qint32 TField::asInteger() const
{
    QVariant stored = value();
    if (const ForeignValue *foreign = foreignValue(stored)) {
        stored = foreign->converted;
    }
    if (!stored.isValid()) {
        return 0;
    }
    // validatedInteger refuses a Bool, so it is converted here.
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool() ? 1 : 0;
    }
    return validatedInteger(stored);
}

bool TField::asBoolean() const
{
    QVariant stored = value();
    if (const ForeignValue *foreign = foreignValue(stored)) {
        stored = foreign->converted;
    }
    if (!stored.isValid()) {
        return false;
    }
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    // validatedBoolean takes no integers, so a stored number is answered here: 0 is false and any
    // other, such as 2, is true.
    if (isIntegerType(stored)) {
        return stored.toLongLong() != 0;
    }
    return validatedBoolean(stored);
}

QString TField::displayText() const
{
    return displayText(value());
}

// Shows a long text without reading the rest of it; `whole` becomes false when only its start is
// shown.
QString TField::displayStart(bool *whole) const
{
    checkReadable();
    return displayText(m_dataSet->currentValueStart(m_index, whole));
}

QString TField::displayText(const QVariant &stored)
{
    if (!stored.isValid()) {
        return QString();
    }
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool() ? trueText() : falseText();
    }
    if (isIntegerType(stored)) {
        // Plain digits without group separators, a form validatedInteger accepts when the text is
        // typed back.
        return QString::number(stored.toLongLong());
    }
    if (const ForeignValue *foreign = foreignValue(stored)) {
        return foreign->shown;
    }
    return stored.toString();
}

void TField::setValue(const QVariant &value)
{
    if (!m_dataSet) {
        throw EDatabaseError(TField::tr("Field '%1' belongs to no data set").arg(m_fieldName));
    }
    if (!m_dataSet->active() || m_index < 0) {
        throw EDatabaseError(
            TField::tr("Field '%1' cannot be set: %2 is not open").arg(m_fieldName, m_dataSet->displayName()));
    }
    m_dataSet->setCurrentValue(m_index, value);
}

void TField::setText(const QString &text)
{
    // An editor handing back what a value of another kind shows, unchanged, changes nothing:
    // the value stays as stored rather than being refused as no number.
    if (m_dataSet && m_dataSet->active() && m_index >= 0) {
        const QVariant now = m_dataSet->currentValue(m_index);
        if (const ForeignValue *foreign = foreignValue(now); foreign && foreign->shown == text) {
            return;
        }
    }
    // Empty text means null, the counterpart of displayText showing null as empty. An empty string
    // therefore cannot be set this way.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

QVariant TField::validated(const QVariant &value) const
{
    // Every form of null leaves as an invalid QVariant, which is what isNull and the readers test
    // for.
    if (!value.isValid() || value.isNull()) {
        return QVariant();
    }
    // A value as the table stores it, put back untouched (a row copied, an edit undone).
    if (foreignValue(value) && kind() != FieldKind::Other) {
        return value;
    }
    switch (kind()) {
    case FieldKind::String: {
        // Anything that converts to text is taken, so the number 42 is stored as "42".
        if (!value.canConvert<QString>()) {
            throw EDatabaseError(TField::tr("A %1 value cannot be stored in the string field '%2'")
                                     .arg(QString::fromLatin1(value.typeName()), m_fieldName));
        }
        const QString text = value.toString();
        const qsizetype length = characterCount(text);
        // A size of 0 or less sets no limit. The length is in characters as characterCount counts
        // them, not in UTF-16 units.
        if (size() > 0 && length > size()) {
            throw EDatabaseError(TField::tr("Value for field '%1' is %2 characters long; the field holds at most %3")
                                     .arg(m_fieldName)
                                     .arg(length)
                                     .arg(size()));
        }
        return text;
    }
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return validatedInteger(value);
    case FieldKind::Boolean:
        return validatedBoolean(value);
    case FieldKind::Other:
        throw EDatabaseError(TField::tr("Field '%1' cannot be modified").arg(m_fieldName));
    }
    return QVariant();
}

qint32 TField::validatedInteger(const QVariant &value) const
{
    // Unsigned 64-bit values go first because toLongLong would wrap the largest of them to -1,
    // which would then pass the range check below.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(maxInteger)) {
            outOfRange(QString::number(number), m_fieldName);
        }
        return qint32(number);
    }
    if (isIntegerType(value)) {
        const qint64 number = value.toLongLong();
        if (number < minInteger || number > maxInteger) {
            outOfRange(QString::number(number), m_fieldName);
        }
        return qint32(number);
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // 3.0 is taken as 3, while 2.5, NaN and the infinities are refused. Infinity equals its
        // own truncation, so it needs the isfinite test.
        if (!std::isfinite(number) || std::trunc(number) != number) {
            notAnInteger(QString::number(number), m_fieldName);
        }
        // Must come before the cast: converting a double beyond the range of qint32 is undefined
        // behaviour.
        if (number < double(minInteger) || number > double(maxInteger)) {
            outOfRange(QString::number(number, 'f', 0), m_fieldName);
        }
        return qint32(number);
    }
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString();
        const QString trimmed = narrowed(text).trimmed();
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        // Needs at least one digit, so blank text is refused, as are "1.5", "1,000" and "0x10".
        if (!digits.match(trimmed).hasMatch()) {
            notAnInteger(text, m_fieldName);
        }
        bool ok = false;
        const qint64 number = trimmed.toLongLong(&ok);
        // The text is known to be digits by now, so a failed conversion can only mean a number too
        // long for 64 bits; it is reported as out of range rather than as no integer.
        if (!ok || number < minInteger || number > maxInteger) {
            outOfRange(trimmed, m_fieldName);
        }
        return qint32(number);
    }
    // Every remaining type ends here, Bool among them. The call does not return, so no value is
    // needed after it.
    notAnInteger(value.toString(), m_fieldName);
}

bool TField::validatedBoolean(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // Kept as given, so that the refusal shows what was typed rather than the narrowed and trimmed
    // form.
    const QString text = value.toString();
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString trimmed = narrowed(text).trimmed();
        if (trueWords().contains(trimmed, Qt::CaseInsensitive)) {
            return true;
        }
        if (falseWords().contains(trimmed, Qt::CaseInsensitive)) {
            return false;
        }
    }
    throw EDatabaseError(TField::tr("'%1' is not a valid boolean for field '%2'; it takes True or False (also %3)")
                             .arg(text, m_fieldName, otherBooleanWords()));
}

// The property DataSet needs the complete TDataSet type where its meta-object is made.
#include "moc_TField.cpp"
