#include "LayoutPage.h"

#include "EDatabaseError.h"
#include "ReportBuilder.h"
#include "TField.h"
#include "Unit1.h"
#include "Unit2.h"

#include <algorithm>
#include <limits>

namespace {

// com is an integer field: what it takes.
constexpr qint64 LowestCom = std::numeric_limits<qint32>::min();
constexpr qint64 HighestCom = std::numeric_limits<qint32>::max();

} // namespace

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
    m_rows.insert(row->key, std::move(*row));
}

QVariant LayoutPage::seenValue(const RowData &row, const QString &field) const
{
    return row.values.value(m_fieldNames.indexOf(field));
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
    const auto seen = m_rows.constFind(tag);
    if (seen == m_rows.constEnd()) {
        return {};
    }
    return tr("ID %1, 项目 '%2', com %3")
        .arg(tag)
        .arg(seenValue(*seen, QStringLiteral("项目")).toString())
        .arg(seenValue(*seen, QStringLiteral("com")).toInt());
}

std::optional<int> LayoutPage::elementPlace(qint64 tag) const
{
    const auto seen = m_rows.constFind(tag);
    return seen == m_rows.constEnd() ? std::nullopt : std::optional(seenValue(*seen, QStringLiteral("com")).toInt());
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
    const auto seen = m_rows.find(tag);
    if (seen == m_rows.end()) {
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
    }
    return com;
}
