#include "LayoutPage.h"

#include "EDatabaseError.h"
#include "ReportBuilder.h"
#include "TField.h"
#include "Unit1.h"
#include "Unit2.h"


#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// com is an integer field: what it takes.
constexpr qint64 LowestCom = std::numeric_limits<qint32>::min();
constexpr qint64 HighestCom = std::numeric_limits<qint32>::max();

// A packed row: the number of values, then each value as its type's id (0 for an invalid
// value), a null flag and, unless null, the value itself; then the long texts held as their
// start. Strings and byte arrays are kept as their bytes, plain numbers and truth values as
// their memory; a row with anything else is kept as read. The blocks never leave memory.
bool plainNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

template <class T>
void append(QByteArray &bytes, T value)
{
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <class T>
T take(const char *&at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

std::optional<QByteArray> packRow(const RowData &row)
{
    QByteArray bytes;
    append(bytes, qint32(row.values.size()));
    for (const QVariant &value : row.values) {
        const QMetaType type = value.metaType();
        append(bytes, qint32(type.id()));
        if (!value.isValid()) {
            continue;
        }
        append(bytes, quint8(value.isNull()));
        if (value.isNull()) {
            continue;
        }
        if (plainNumber(type)) {
            bytes.append(static_cast<const char *>(value.constData()), type.sizeOf());
        } else if (type.id() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(value.constData());
            append(bytes, qint64(text.isNull() ? -1 : text.size()));
            bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        } else if (type.id() == QMetaType::QByteArray) {
            const QByteArray &data = *static_cast<const QByteArray *>(value.constData());
            append(bytes, qint64(data.isNull() ? -1 : data.size()));
            bytes.append(data);
        } else {
            return std::nullopt;
        }
    }
    append(bytes, qint32(row.starts.size()));
    for (const TextStart &start : row.starts) {
        append(bytes, qint32(start.field));
        append(bytes, start.bytes);
    }
    bytes.squeeze();
    return bytes;
}

QVariant unpackValue(const char *&at)
{
    const QMetaType type(take<qint32>(at));
    if (!type.isValid()) {
        return {};
    }
    if (take<quint8>(at)) {
        return QVariant(type);
    }
    if (plainNumber(type)) {
        QVariant value(type, at);
        at += type.sizeOf();
        return value;
    }
    const qint64 size = take<qint64>(at);
    if (type.id() == QMetaType::QString) {
        QString text;
        if (size >= 0) {
            text = QString(reinterpret_cast<const QChar *>(at), size);
            at += size * qint64(sizeof(char16_t));
        }
        return text;
    }
    QByteArray data;
    if (size >= 0) {
        data = QByteArray(at, size);
        at += size;
    }
    return data;
}

RowData unpackRow(qint64 key, const QByteArray &bytes)
{
    RowData row{key, {}};
    const char *at = bytes.constData();
    const qint32 count = take<qint32>(at);
    row.values.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        row.values.append(unpackValue(at));
    }
    const qint32 starts = take<qint32>(at);
    for (qint32 i = 0; i < starts; ++i) {
        const qint32 field = take<qint32>(at);
        row.starts.append(TextStart{field, take<qint64>(at)});
    }
    return row;
}

// One value of a packed row, without unpacking the others' strings.
QVariant unpackedValue(const QByteArray &bytes, qsizetype index)
{
    const char *at = bytes.constData();
    const qint32 count = take<qint32>(at);
    if (index < 0 || index >= count) {
        return {};
    }
    for (qsizetype i = 0; i < index; ++i) {
        const QMetaType type(take<qint32>(at));
        if (!type.isValid() || take<quint8>(at)) {
            continue;
        }
        if (plainNumber(type)) {
            at += type.sizeOf();
            continue;
        }
        const qint64 size = take<qint64>(at);
        at += std::max<qint64>(size, 0) * (type.id() == QMetaType::QString ? 2 : 1);
    }
    return unpackValue(at);
}

} // namespace

void LayoutPage::SeenRows::insert(const RowData &row)
{
    if (std::optional<QByteArray> packed = packRow(row)) {
        m_packed.insert(row.key, std::move(*packed));
        m_asRead.remove(row.key);
        return;
    }
    m_asRead.insert(row.key, row);
    m_packed.remove(row.key);
}

std::optional<RowData> LayoutPage::SeenRows::find(qint64 key) const
{
    if (const auto packed = m_packed.constFind(key); packed != m_packed.constEnd()) {
        return unpackRow(key, *packed);
    }
    if (const auto asRead = m_asRead.constFind(key); asRead != m_asRead.constEnd()) {
        return *asRead;
    }
    return std::nullopt;
}

std::optional<QVariant> LayoutPage::SeenRows::value(qint64 key, qsizetype field) const
{
    if (const auto packed = m_packed.constFind(key); packed != m_packed.constEnd()) {
        return unpackedValue(*packed, field);
    }
    if (const auto asRead = m_asRead.constFind(key); asRead != m_asRead.constEnd()) {
        return asRead->values.value(field);
    }
    return std::nullopt;
}

void LayoutPage::SeenRows::clear()
{
    m_packed.clear();
    m_asRead.clear();
}

LayoutPage::LayoutPage(TForm1 *form) : reporting::PageSource(form), m_form(form)
{
    // Both the window's own posts and the watch's look at other programs' changes re-read
    // the rows.
    connect(form->Table2, &TDataSet::dataChanged, this, &reporting::PageSource::changed);
}

void LayoutPage::startLayout()
{
    if (!m_before) {
        m_before.emplace(Layout{std::move(m_rows), std::move(m_fieldNames), std::move(m_check)});
    }
    m_rows.clear();
    m_fieldNames.clear();
    m_check.reset();
}

void LayoutPage::keepLayout()
{
    m_before.reset();
}

void LayoutPage::abandonLayout()
{
    if (m_before) {
        m_rows = std::move(m_before->rows);
        m_fieldNames = std::move(m_before->fieldNames);
        m_check = std::move(m_before->check);
        m_before.reset();
    }
}

void LayoutPage::addRow(const TDataSet &view)
{
    std::optional<RowData> row = view.currentRowAsRead();
    if (!row) {
        return;
    }
    if (m_fieldNames.isEmpty()) {
        for (const TField *field : view.fields()) {
            m_fieldNames.append(field->fieldName().toLower());
        }
    }
    m_rows.insert(*row);
}

void LayoutPage::finishLayout(LayoutCheck check)
{
    m_check = std::move(check);
}

reporting::ReportDocument LayoutPage::rebuild()
{
    m_form->layOutReport();
    return reporting::buildReport(*Form2->QuickRep1);
}

QString LayoutPage::pageStatus(const reporting::ReportDocument &document) const
{
    if (!m_check) {
        return {};
    }
    LayoutCheck check = *m_check;
    check.addPage(document);
    return check.summary();
}

QString LayoutPage::moveRefusal() const
{
    const TTable *table = m_form->Table2;
    if (!table->active()) {
        return tr("table %1 is not open").arg(table->tableName());
    }
    return table->editRefusal();
}

QString LayoutPage::elementName(qint64 tag) const
{
    // Asked for every element when the page is shown: two values, not the whole row.
    const std::optional<QVariant> item = m_rows.value(tag, m_fieldNames.indexOf(QStringLiteral("项目")));
    if (!item) {
        return {};
    }
    return tr("ID %1, 项目 '%2', com %3")
        .arg(tag)
        .arg(item->toString())
        .arg(m_rows.value(tag, m_fieldNames.indexOf(QStringLiteral("com")))->toInt());
}

std::optional<int> LayoutPage::elementPlace(qint64 tag) const
{
    const std::optional<QVariant> com = m_rows.value(tag, m_fieldNames.indexOf(QStringLiteral("com")));
    return com ? std::optional(com->toInt()) : std::nullopt;
}

QString LayoutPage::placeText(int place) const
{
    return QStringLiteral("com %1").arg(place);
}

int LayoutPage::nearestPlace(qint64 place) const
{
    return int(std::clamp(place, LowestCom, HighestCom));
}

int LayoutPage::moveElement(qint64 tag, qint64 place)
{
    std::optional<RowData> seen = m_rows.find(tag);
    if (!seen) {
        throw EDatabaseError(tr("The row with ID %1 is not on the page; nothing was written.").arg(tag));
    }
    const int com = nearestPlace(place);
    TTable *table = m_form->Table2;
    // As the grid writes a row: leaving the row being edited posts it first.
    if (!table->locate(tag)) {
        throw EDatabaseError(
            tr("The row with ID %1 was deleted by another user since the page was built; nothing was written.").arg(tag));
    }
    table->edit();
    // The post compares the row with what the page was built from, not with what was read
    // just now: a change someone made since the page showed the row is theirs to keep.
    RowData asBuilt{tag, {}};
    const QList<TField *> &fields = table->fields();
    for (int i = 0; i < fields.size(); ++i) {
        const qsizetype seenField = m_fieldNames.indexOf(fields[i]->fieldName().toLower());
        asBuilt.values.append(seenField < 0 ? table->currentValue(i) : seen->values.value(seenField));
        for (const TextStart &start : std::as_const(seen->starts)) {
            if (start.field == seenField) {
                asBuilt.starts.append(TextStart{i, start.bytes});
            }
        }
    }
    table->rebaseEdit(asBuilt);
    try {
        table->fieldByName(QStringLiteral("com"))->setValue(com);
        table->post();
    } catch (const Exception &refused) {
        table->cancel();
        // The typing the table's sentence speaks of was the drag's, and it is dropped.
        throw EDatabaseError(tr("%1; nothing was written").arg(refused.reason()));
    }
    const qsizetype comField = m_fieldNames.indexOf(QStringLiteral("com"));
    if (comField >= 0) {
        seen->values[comField] = table->fieldByName(QStringLiteral("com"))->value();
        m_rows.insert(*seen);
    }
    return com;
}
