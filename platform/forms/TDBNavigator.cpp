#include "TDBNavigator.h"

#include "Dialogs.h"
#include "EDatabaseError.h"
#include "Guarded.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <bit>

namespace {

int indexOf(TDBNavigator::TNavigateBtn which)
{
    return std::countr_zero(unsigned(which));
}

// The glyphs are drawn rather than taken from a font, so they look the same everywhere.
// Drawn on a 16x16 grid at twice the resolution for sharp edges on dense screens. `coloured`:
// post and cancel in green and red, else in the ink like the others.
QPixmap glyphPixmap(int index, const QColor &ink, bool coloured)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    auto triangle = [&](double tipX, double baseX) {
        QPainterPath path;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3.5);
        path.lineTo(baseX, 12.5);
        path.closeSubpath();
        painter.fillPath(path, ink);
    };
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    switch (index) {
    case 0: // first
        painter.fillRect(QRectF(3.5, 3.5, 2, 9), ink);
        triangle(6, 12);
        break;
    case 1: // prior
        triangle(4.5, 11);
        break;
    case 2: // next
        triangle(11.5, 5);
        break;
    case 3: // last
        triangle(10, 4);
        painter.fillRect(QRectF(10.5, 3.5, 2, 9), ink);
        break;
    case 4: // insert
        painter.fillRect(QRectF(7, 3, 2, 10), ink);
        painter.fillRect(QRectF(3, 7, 10, 2), ink);
        break;
    case 5: // delete
        painter.fillRect(QRectF(3, 7, 10, 2), ink);
        break;
    case 6: { // edit: a triangle pointing up
        QPainterPath path;
        path.moveTo(8, 4);
        path.lineTo(13, 11);
        path.lineTo(3, 11);
        path.closeSubpath();
        painter.fillPath(path, ink);
        break;
    }
    case 7: { // post: a tick
        pen.setColor(coloured ? QColor(0, 128, 0) : ink);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    }
    case 8: // cancel: a cross
        pen.setColor(coloured ? QColor(176, 0, 0) : ink);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 9: { // refresh: an open circle with an arrow head
        pen.setWidthF(1.6);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(3.5, 3.5, 9, 9), 90 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(8.5, 1.5);
        head.lineTo(11.5, 4);
        head.lineTo(8.5, 6.5);
        head.closeSubpath();
        painter.fillPath(head, ink);
        break;
    }
    default:
        break;
    }
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

// A disabled button's glyph in the palette's disabled text colour: the style's own dimming of
// a black glyph left insert, delete and edit of a read-only table looking as if they worked.
QIcon glyph(int index, const QPalette &palette)
{
    QIcon icon(glyphPixmap(index, palette.color(QPalette::Active, QPalette::ButtonText), true));
    icon.addPixmap(glyphPixmap(index, palette.color(QPalette::Disabled, QPalette::ButtonText), false),
                   QIcon::Disabled);
    return icon;
}

const char *const toolTips[TDBNavigator::ButtonCount] = {
    QT_TRANSLATE_NOOP("TDBNavigator", "First record"),  QT_TRANSLATE_NOOP("TDBNavigator", "Prior record"),
    QT_TRANSLATE_NOOP("TDBNavigator", "Next record"),   QT_TRANSLATE_NOOP("TDBNavigator", "Last record"),
    QT_TRANSLATE_NOOP("TDBNavigator", "Insert record"), QT_TRANSLATE_NOOP("TDBNavigator", "Delete record"),
    QT_TRANSLATE_NOOP("TDBNavigator", "Edit record"),   QT_TRANSLATE_NOOP("TDBNavigator", "Post edit"),
    QT_TRANSLATE_NOOP("TDBNavigator", "Cancel edit"),   QT_TRANSLATE_NOOP("TDBNavigator", "Refresh data"),
};
const char *const names[TDBNavigator::ButtonCount] = {
    "First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh",
};

} // namespace

TDBNavigator::TDBNavigator(QWidget *owner) : QWidget(owner)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setToolTip(QCoreApplication::translate("TDBNavigator", toolTips[i]));
        button->setIcon(glyph(i, palette()));
        button->setIconSize(QSize(16, 16));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Clicking a navigator button leaves the focus where it is (in the grid); the keyboard
        // reaches the buttons with Tab, and Space clicks them.
        button->setFocusPolicy(Qt::TabFocus);
        const auto which = TNavigateBtn(1 << i);
        connect(button, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(button, 1);
        m_buttons[i] = button;
    }
    setFocusPolicy(Qt::NoFocus);
    updateButtons();
}

QToolButton *TDBNavigator::button(TNavigateBtn which) const
{
    return m_buttons[indexOf(which)];
}

void TDBNavigator::setDataSource(TDataSource *source)
{
    if (m_dataSource) {
        disconnect(m_dataSource, nullptr, this, nullptr);
    }
    m_dataSource = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::stateChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::scrolled, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::dataChanged, this, &TDBNavigator::updateButtons);
        connect(source, &QObject::destroyed, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::setVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i]->setVisible(buttons.testFlag(TNavigateBtn(1 << i)));
    }
}

void TDBNavigator::updateButtons()
{
    TDataSet *data = m_dataSource ? m_dataSource->dataSet() : nullptr;
    const bool active = data && data->active();
    const DataSetState state = active ? data->state() : DataSetState::Inactive;
    const bool browsing = state == DataSetState::Browse;
    const bool editing = state == DataSetState::Edit || state == DataSetState::Insert;
    // Only browsing asks: while a row is edited no button depends on it, and a read then
    // (the server gone after a refused post) would only repeat the refusal.
    bool empty = false;
    if (browsing) {
        try {
            empty = data->isEmpty();
        } catch (const EDatabaseError &) {
            // The server went away: the action that met it has said so, and the buttons go by
            // the row the cursor holds.
            empty = !data->currentKey();
        }
    }
    const bool modifiable = active && data->canModify();
    const bool atStart = !active || data->bof();
    const bool atEnd = !active || data->eof();
    const bool enabled[ButtonCount] = {
        !atStart,                          // first
        !atStart,                          // prior
        !atEnd,                            // next
        !atEnd,                            // last
        browsing && modifiable && data->canInsert(),  // insert
        browsing && modifiable && !empty,  // delete
        browsing && modifiable && !empty,  // edit
        editing,                           // post
        editing,                           // cancel
        browsing,                          // refresh
    };
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i]->setEnabled(enabled[i]);
    }
    // A button that can never work here says why: the table takes no changes at all (then
    // nothing is ever edited to post or cancel either), or no new rows.
    const QString readOnly = active ? data->readOnlyReason() : QString();
    const QString refusal = active ? data->insertRefusal() : QString();
    for (const TNavigateBtn which : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel}) {
        QString tip = QCoreApplication::translate("TDBNavigator", toolTips[indexOf(which)]);
        if (!readOnly.isEmpty()) {
            tip = readOnly;
        } else if (which == nbInsert && !refusal.isEmpty()) {
            tip = refusal;
        }
        button(which)->setToolTip(tip);
    }
}

void TDBNavigator::click(TNavigateBtn which)
{
    if (!button(which)->isEnabled()) {
        return;
    }
    forms::guarded([this, which] { perform(which); });
    updateButtons();
}

void TDBNavigator::perform(TNavigateBtn which)
{
    TDataSet *data = m_dataSource ? m_dataSource->dataSet() : nullptr;
    if (!data) {
        return;
    }
    // What the user typed into a view of the data set belongs to the row being posted.
    if (which != nbCancel && which != nbRefresh) {
        data->takeViewEdits();
    }
    switch (which) {
    case nbFirst:
        data->first();
        break;
    case nbPrior:
        data->prior();
        break;
    case nbNext:
        data->next();
        break;
    case nbLast:
        data->last();
        break;
    case nbInsert:
        data->insert();
        break;
    case nbDelete:
        if (!m_confirmDelete || forms::confirmRecordDeletion(data)) {
            data->deleteRecord();
        }
        break;
    case nbEdit:
        data->edit();
        break;
    case nbPost:
        data->post();
        break;
    case nbCancel:
        data->cancel();
        break;
    case nbRefresh:
        data->refresh();
        break;
    }
}
