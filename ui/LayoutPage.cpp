#include "LayoutPage.h"

#include "EDatabaseError.h"
#include "ReportBuilder.h"
#include "TField.h"
#include "Unit1.h"
#include "Unit2.h"


#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace {

// com is an integer field: what it takes.
constexpr qint64 LowestCom = std::numeric_limits<qint32>::min();
constexpr qint64 HighestCom = std::numeric_limits<qint32>::max();

// A packed row: the number of values, then each value as one byte for its kind (0 for an
// invalid value; the top bit set when it is null) and, unless null, the value itself; then the
// long texts held as their start. Strings and byte arrays are kept as their length and bytes,
// plain numbers and truth values as their memory, counts and lengths in as few bytes as they
// need; a row with anything else is kept as read. A layout row of short texts packs into some
// fifty bytes.
constexpr int PackedKinds[] = {QMetaType::UnknownType, QMetaType::Bool,     QMetaType::Int,
                               QMetaType::UInt,        QMetaType::LongLong, QMetaType::ULongLong,
                               QMetaType::Double,      QMetaType::QString,  QMetaType::QByteArray};
constexpr quint8 NullValue = 0x80;

// The kind's byte for `type`; nullopt for a kind that is not packed.
std::optional<quint8> packedKind(QMetaType type)
{
    for (quint8 i = 1; i < std::size(PackedKinds); ++i) {
        if (PackedKinds[i] == type.id()) {
            return i;
        }
    }
    return std::nullopt;
}

QMetaType unpackedKind(quint8 kind)
{
    kind &= quint8(~NullValue);
    return QMetaType(kind < std::size(PackedKinds) ? PackedKinds[kind] : QMetaType::UnknownType);
}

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

// Seven bits a byte, the last byte without its top bit.
void appendCount(QByteArray &bytes, quint64 count)
{
    while (count >= 0x80) {
        bytes.append(char(quint8(count) | 0x80));
        count >>= 7;
    }
    bytes.append(char(count));
}

quint64 takeCount(const char *&at)
{
    quint64 count = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 byte = quint8(*at++);
        count |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            return count;
        }
    }
}

// A text or byte array's length plus one; 0 for a null one.
void appendLength(QByteArray &bytes, qsizetype size, bool isNull)
{
    appendCount(bytes, isNull ? 0 : quint64(size) + 1);
}

bool packRow(const RowData &row, QByteArray &bytes)
{
    bytes.resize(0);
    appendCount(bytes, quint64(row.values.size()));
    for (const QVariant &value : row.values) {
        if (!value.isValid()) {
            bytes.append(char(0));
            continue;
        }
        const QMetaType type = value.metaType();
        const std::optional<quint8> kind = packedKind(type);
        if (!kind) {
            return false;
        }
        if (value.isNull()) {
            bytes.append(char(*kind | NullValue));
            continue;
        }
        bytes.append(char(*kind));
        if (plainNumber(type)) {
            bytes.append(static_cast<const char *>(value.constData()), type.sizeOf());
        } else if (type.id() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(value.constData());
            appendLength(bytes, text.size(), text.isNull());
            bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        } else {
            const QByteArray &data = *static_cast<const QByteArray *>(value.constData());
            appendLength(bytes, data.size(), data.isNull());
            bytes.append(data);
        }
    }
    appendCount(bytes, quint64(row.starts.size()));
    for (const TextStart &start : row.starts) {
        appendCount(bytes, quint64(start.field));
        append(bytes, start.bytes);
    }
    return true;
}

QVariant unpackValue(const char *&at)
{
    const quint8 kind = take<quint8>(at);
    const QMetaType type = unpackedKind(kind);
    if (!type.isValid()) {
        return {};
    }
    if (kind & NullValue) {
        return QVariant(type);
    }
    if (plainNumber(type)) {
        QVariant value(type, at);
        at += type.sizeOf();
        return value;
    }
    const quint64 length = takeCount(at);
    if (type.id() == QMetaType::QString) {
        QString text;
        if (length > 0) {
            text = QString(reinterpret_cast<const QChar *>(at), qsizetype(length - 1));
            at += (length - 1) * sizeof(char16_t);
        }
        return text;
    }
    QByteArray data;
    if (length > 0) {
        data = QByteArray(at, qsizetype(length - 1));
        at += length - 1;
    }
    return data;
}

RowData unpackRow(qint64 key, const char *at)
{
    RowData row{key, {}};
    const auto count = qsizetype(takeCount(at));
    row.values.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        row.values.append(unpackValue(at));
    }
    const auto starts = qsizetype(takeCount(at));
    for (qsizetype i = 0; i < starts; ++i) {
        const int field = int(takeCount(at));
        row.starts.append(TextStart{field, take<qint64>(at)});
    }
    return row;
}

// One value of a packed row, without unpacking the others' strings.
QVariant unpackedValue(const char *at, qsizetype index)
{
    const auto count = qsizetype(takeCount(at));
    if (index < 0 || index >= count) {
        return {};
    }
    for (qsizetype i = 0; i < index; ++i) {
        const quint8 kind = take<quint8>(at);
        const QMetaType type = unpackedKind(kind);
        if (!type.isValid() || (kind & NullValue)) {
            continue;
        }
        if (plainNumber(type)) {
            at += type.sizeOf();
            continue;
        }
        const quint64 length = takeCount(at);
        if (length > 0) {
            at += (length - 1) * (type.id() == QMetaType::QString ? sizeof(char16_t) : 1);
        }
    }
    return unpackValue(at);
}

} // namespace

void LayoutPage::SeenRows::insert(const RowData &row)
{
    if (!packRow(row, m_scratch)) {
        m_asRead.insert(row.key, row);
        m_packed.remove(row.key);
        return;
    }
    const qsizetype size = m_scratch.size();
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < size) {
        const qsizetype bytes = std::max(BlockBytes, size);
        m_blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(size_t(bytes)), bytes, 0});
    }
    Block &block = m_blocks.back();
    std::memcpy(block.bytes.get() + block.used, m_scratch.constData(), size_t(size));
    // A row packed again (after a move) takes new bytes; the old ones stay unused.
    m_packed.insert(row.key, (qint64(m_blocks.size() - 1) << 32) | block.used);
    block.used += size;
    m_asRead.remove(row.key);
}

const char *LayoutPage::SeenRows::packed(qint64 key) const
{
    const auto found = m_packed.constFind(key);
    if (found == m_packed.constEnd()) {
        return nullptr;
    }
    return m_blocks[size_t(*found >> 32)].bytes.get() + (*found & 0xffffffff);
}

std::optional<RowData> LayoutPage::SeenRows::find(qint64 key) const
{
    if (const char *bytes = packed(key)) {
        return unpackRow(key, bytes);
    }
    if (const auto asRead = m_asRead.constFind(key); asRead != m_asRead.constEnd()) {
        return *asRead;
    }
    return std::nullopt;
}

std::optional<QVariant> LayoutPage::SeenRows::value(qint64 key, qsizetype field) const
{
    if (const char *bytes = packed(key)) {
        return unpackedValue(bytes, field);
    }
    if (const auto asRead = m_asRead.constFind(key); asRead != m_asRead.constEnd()) {
        return asRead->values.value(field);
    }
    return std::nullopt;
}

void LayoutPage::SeenRows::clear()
{
    m_blocks.clear();
    m_packed.clear();
    m_asRead.clear();
    m_scratch = QByteArray();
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
