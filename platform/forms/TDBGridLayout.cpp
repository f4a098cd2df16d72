// The data grid's columns and geometry: default widths, how many rows fit, where the view and
// the scroll bar go, and what a new size, font or style changes. Part of TDBGrid (TDBGrid.cpp).
#include "TDBGrid_p.h"

#include "DBGridView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <optional>

int TDBGrid::visibleRowCapacity() const
{
    // Measuring the titles shapes text: kept until the size, a font or the columns change.
    if (m_capacity > 0) {
        return m_capacity;
    }
    // From the grid's own size: a hidden grid has not laid out its children yet.
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    const int titleHeight = m_view->horizontalHeader()->sizeHint().height();
    int available = height() - 2 * frameWidth() - titleHeight;
    int columnsWidth = m_view->verticalHeader()->width();
    for (const forms::GridColumn &column : m_model->columns()) {
        columnsWidth += column.width;
    }
    if (columnsWidth > width() - 2 * frameWidth() - m_scrollBar->sizeHint().width()) {
        available -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
    m_capacity = std::max(1, available / rowHeight);
    return m_capacity;
}

int TDBGrid::defaultWidth(const TField *field, const QString &title, int characterWidth,
                          const QFontMetrics &titles)
{
    int characters = 10;
    if (field) {
        switch (field->kind()) {
        case FieldKind::String:
            characters = field->size() > 0 ? std::clamp(field->size(), 1, 25) : 25;
            break;
        case FieldKind::Integer:
        case FieldKind::AutoInc:
            characters = 8;
            break;
        case FieldKind::Boolean:
            characters = 5;
            break;
        case FieldKind::Other:
            break;
        }
    }
    const int cells = characterWidth * characters + 8;
    const int titleWidth = titles.horizontalAdvance(title) + 8;
    return std::max(cells, titleWidth);
}

// A column the table requires and fills in no default for, which this grid does not show,
// can never be given a value here: every new row would be refused at its post, after the
// user typed it. Say so at once, on the insert button and at an insert.
void TDBGrid::refuseInsertsWithoutAColumnFor(const QList<forms::GridColumn> &shown)
{
    TDataSet *data = dataSet();
    QStringList missing;
    for (TField *field : data->fields()) {
        if (!field->required() || field->readOnly()) {
            continue;
        }
        const bool visible = std::any_of(shown.cbegin(), shown.cend(),
                                         [&](const forms::GridColumn &column) { return column.field == field; });
        if (!visible) {
            missing.append(field->fieldName());
        }
    }
    data->setInsertRefusal(
        missing.isEmpty()
            ? QString()
            : tr("%1 takes no new rows here: field '%2' must have a value and has no default, and %3 has no "
                 "column for it")
                  .arg(data->displayName(), missing.join(QStringLiteral("', '")),
                       objectName().isEmpty() ? tr("the grid") : objectName()));
}

void TDBGrid::rebuildColumns()
{
    if (m_loading) {
        return;
    }
    capacityChanged();
    TDataSet *data = dataSet();
    const bool open = data && data->active();
    m_shownFields = open ? data->fields() : QList<TField *>();
    QList<forms::GridColumn> shown;
    // Measured once per rebuild, and only when a column needs a default width.
    std::optional<int> characterWidth;
    std::optional<QFontMetrics> titleMetrics;
    auto defaultFor = [&](const TField *field, const QString &title) {
        if (!characterWidth) {
            characterWidth = QFontMetrics(m_view->font()).averageCharWidth();
            titleMetrics.emplace(m_titleFont->toQFont());
        }
        return defaultWidth(field, title, *characterWidth, *titleMetrics);
    };
    if (m_columns->count() > 0) {
        for (int i = 0; i < m_columns->count(); ++i) {
            const TColumn *column = m_columns->at(i);
            if (!column->visible()) {
                continue;
            }
            TField *field = open ? data->findField(column->fieldName()) : nullptr;
            const QString title = field ? field->fieldName() : column->fieldName();
            const int width = column->width() > 0 ? column->width() : defaultFor(field, title);
            shown.append({field, title, width, column->imeMode()});
        }
    } else {
        for (TField *field : std::as_const(m_shownFields)) {
            shown.append({field, field->fieldName(), defaultFor(field, field->fieldName()),
                          TColumn::imDontCare});
        }
    }
    m_model->setColumns(shown);
    for (int i = 0; i < shown.size(); ++i) {
        m_view->setColumnWidth(i, shown[i].width);
    }
    if (open && m_columns->count() > 0) {
        refuseInsertsWithoutAColumnFor(shown);
    }
    follow();
}

void TDBGrid::layoutChildren()
{
    capacityChanged();
    const QRect inside = contentsRect();
    const int barWidth = m_scrollBar->sizeHint().width();
    m_view->setGeometry(inside.x(), inside.y(), std::max(0, inside.width() - barWidth),
                        inside.height());
    m_scrollBar->setGeometry(inside.right() + 1 - barWidth, inside.y(), barWidth, inside.height());
    const int rowHeight = fontMetrics().height() + 4;
    QHeaderView *indicator = m_view->verticalHeader();
    indicator->setMinimumSectionSize(rowHeight);
    indicator->setDefaultSectionSize(rowHeight);
    indicator->setFixedWidth(std::max(12, fontMetrics().height()));
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
    follow();
}

void TDBGrid::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        capacityChanged();
    }
    if (event->type() == QEvent::FontChange) {
        // The window's font arrives after the grid was made: rows and default widths follow it.
        layoutChildren();
        rebuildColumns();
    }
}

void TDBGrid::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    layoutChildren();
    follow();
}
