/*
 * Ties a window's stored description to its live behaviour, from loading through showing to
 * closing. Loading applies the description first, then scales the result and derives tab order and
 * initial focus from it. A requested outer size is remembered apart from the widget's own size,
 * because the frame's thickness may be unknown until the first show. Closing tries to post pending
 * edits and, when that fails, asks whether to discard them; a separate path does the same without
 * asking anyone and reports what was lost.
 */
#include "TForm.h"

#include "Description.h"
#include "Dialogs.h"
#include "ERowConflict.h"
#include "Guarded.h"
#include "TApplication.h"
#include "TDBGrid.h"
#include "TDataSet.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

TForm::TForm(QWidget *parent) : QWidget(parent, Qt::Window), m_font(new TFont(this))
{
    m_font->setObjectName(QStringLiteral("Font"));
    connect(m_font, &TFont::changed, this, [this] { QWidget::setFont(m_font->toQFont()); });
    // The connection reacts only to later changes, so the starting font is applied here once.
    QWidget::setFont(m_font->toQFont());
    setColor(m_color);
}

TForm::~TForm() = default;

int TForm::outerWidth() const
{
    return frameGeometry().width();
}

int TForm::outerHeight() const
{
    return frameGeometry().height();
}

void TForm::setOuterWidth(int width)
{
    // The other dimension comes from the remembered request when there is one, not from the
    // widget: the frame may still be unknown or the request clamped, and measuring would then lose
    // what was asked for.
    m_outerSize = QSize(width, m_outerSize.isValid() ? m_outerSize.height() : outerHeight());
    applyOuterSize();
}

void TForm::setOuterHeight(int height)
{
    m_outerSize = QSize(m_outerSize.isValid() ? m_outerSize.width() : outerWidth(), height);
    applyOuterSize();
}

void TForm::applyOuterSize()
{
    // The frame is the difference between outer and client size. With a frame adding 8 by 30, a
    // request of 400 by 300 gives a client area of 392 by 270. While no frame is known the
    // difference is zero and the client gets the full size, which showEvent() corrects. A request
    // smaller than the frame ends at zero.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(std::max(0, m_outerSize.width() - frame.width()),
           std::max(0, m_outerSize.height() - frame.height()));
}

void TForm::setClientWidth(int width)
{
    // An invalid size withdraws any outer request, so the first show does not override the client
    // size set here.
    m_outerSize = QSize();
    resize(width, height());
}

void TForm::setClientHeight(int height)
{
    m_outerSize = QSize();
    resize(width(), height);
}

void TForm::setColor(Graphics::TColor color)
{
    m_color = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Graphics::toQColor(color));
    setPalette(palette);
    setAutoFillBackground(true);
}

void TForm::loadDescription(const QString &file)
{
    forms::loadDescription(this, file, Application ? Application->session() : nullptr);
    // Needs the geometry and PixelsPerInch the description has just set. If loading throws,
    // neither this nor the tab order runs.
    applyScaling();
    applyTabOrder();
}

QObject *TForm::findComponent(const QString &name) const
{
    return findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
}

QString TForm::componentMismatch(const QString &name, QObject *found, const char *expected) const
{
    // Has to come first: the other message reads the class name from `found`.
    if (!found) {
        return QCoreApplication::translate("TForm", "Window %1 has no component %2.").arg(objectName(), name);
    }
    return QCoreApplication::translate("TForm", "Component %2 of window %1 is a %3, not a %4.")
        .arg(objectName(), name, QString::fromLatin1(found->metaObject()->className()), QString::fromLatin1(expected));
}

void TForm::applyTabOrder()
{
    struct Stop {
        int order;
        QWidget *widget;
    };
    std::vector<Stop> stops;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant order = child->property("TabOrder");
        // property() also answers for dynamic properties; the second test admits only controls
        // whose class declares TabOrder.
        if (order.isValid() && child->metaObject()->indexOfProperty("TabOrder") >= 0) {
            stops.push_back({order.toInt(), child});
        }
    }
    // Stable, so controls with equal TabOrder keep the order in which findChildren() lists them.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop &a, const Stop &b) { return a.order < b.order; });
    // Links each control to the one before it, which needs the sorted list; with fewer than two
    // there is nothing to link.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
    }
    // The first control in tab order has the focus when the window first shows.
    for (const Stop &stop : stops) {
        if (stop.widget->focusPolicy() != Qt::NoFocus) {
            stop.widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void TForm::applyScaling()
{
    // Also keeps a zero or negative density out of the division below.
    if (!m_scaled || m_pixelsPerInch <= 0 || m_pixelsPerInch == TFont::DesignPixelsPerInch) {
        return;
    }
    // A window designed at 120 pixels per inch gets the factor 96/120 = 0.8: a control 150 wide
    // becomes 120, and one 33 wide becomes 26 (26.4 rounded).
    const double factor = double(TFont::DesignPixelsPerInch) / m_pixelsPerInch;
    auto scale = [factor](int value) { return int(std::lround(value * factor)); };
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        child->setGeometry(scale(r.x()), scale(r.y()), scale(r.width()), scale(r.height()));
    }
    resize(scale(width()), scale(height()));
    // The remembered request must shrink or grow too, or the first show would bring back the
    // unscaled size.
    if (m_outerSize.isValid()) {
        m_outerSize = QSize(scale(m_outerSize.width()), scale(m_outerSize.height()));
    }
}

void TForm::postPendingEdits()
{
    // An exception leaves the loop at once: data sets before the failing one are already posted,
    // those after it have not been tried.
    for (TDataSet *dataSet : findChildren<TDataSet *>(Qt::FindDirectChildrenOnly)) {
        if (dataSet->active()) {
            dataSet->settleEdits();
            dataSet->post();
        }
    }
}

void TForm::discardPendingEdits()
{
    // Grids are searched at any depth, data sets only among direct children. The editors go first,
    // so their text does not outlive the cancelled rows.
    for (TDBGrid *grid : findChildren<TDBGrid *>()) {
        grid->discardEditor();
    }
    for (TDataSet *dataSet : findChildren<TDataSet *>(Qt::FindDirectChildrenOnly)) {
        dataSet->cancel();
    }
}

QStringList TForm::postPendingEditsOrDiscard()
{
    QStringList lost;
    for (TDataSet *dataSet : findChildren<TDataSet *>(Qt::FindDirectChildrenOnly)) {
        if (!dataSet->active()) {
            continue;
        }
        // Which row it is, taken before anything can drop the edit: the refusal below may
        // leave nothing else to name it by. A grid's editor may hold typing of a row in Browse.
        const bool inserting = dataSet->state() == DataSetState::Insert;
        // Empty when the row has no key; the message then falls back to the wording for a new row.
        const std::optional<qint64> key = dataSet->currentKey();
        QString refusal;
        try {
            dataSet->settleEdits();
            dataSet->post();
            // Success ends this data set's turn; everything after the handlers deals with a lost
            // edit. Unlike postPendingEdits(), a failure here does not keep the remaining data
            // sets from being tried.
            continue;
        } catch (const std::exception &error) {
            // The typing is dropped below: what the refusal says of keeping it no longer holds.
            refusal = reasonOf(error);
        } catch (...) {
            refusal = QCoreApplication::translate("TForm", "An unknown error occurred");
        }
        // Must be read before cancel() drops the pending values.
        const QString typed = dataSet->pendingValuesText();
        for (TDBGrid *grid : findChildren<TDBGrid *>()) {
            grid->discardEditor();
        }
        dataSet->cancel();
        const QString what
            = inserting || !key
                  ? QCoreApplication::translate("TForm", "The new row of %1 was not saved: %2")
                        .arg(dataSet->displayName(), refusal)
                  : QCoreApplication::translate("TForm", "The changes to the row with ID %1 of %2 were not saved: %3")
                        .arg(QString::number(*key), dataSet->displayName(), refusal);
        lost.append(typed.isEmpty() ? what
                                    : QCoreApplication::translate("TForm", "%1. What was typed: %2").arg(what, typed));
    }
    return lost;
}

void TForm::closeEvent(QCloseEvent *event)
{
    // A row that cannot be posted must not trap the user in the window: the user chooses
    // between correcting it (the window stays, on the refused value) and losing it.
    // Another user's change is first put to the user in the conflict box; whatever is still
    // unsaved after the user's choice is the refusal asked about below.
    bool conflictAsked = false;
    // Tries the post and returns the reason it failed. An empty result means either that all was
    // posted or that a conflict was just shown to the user; `conflictAsked` tells the two apart.
    // The conflict box appears once per close: a second conflict comes back as plain text for the
    // discard question.
    const auto refusalOfPost = [&]() -> QString {
        try {
            postPendingEdits();
        } catch (const ERowConflict &conflict) {
            if (conflictAsked) {
                return messageOf(conflict);
            }
            conflictAsked = true;
            forms::handleError(conflict);
            return QString();
        } catch (const std::exception &error) {
            return messageOf(error);
        } catch (...) {
            return QCoreApplication::translate("TForm", "An unknown error occurred");
        }
        return QString();
    };
    QString refusal = refusalOfPost();
    // The conflict box may have left edits unsaved, so the post is tried again to learn whether
    // anything still stands in the way.
    if (refusal.isEmpty() && conflictAsked) {
        refusal = refusalOfPost();
    }
    if (!refusal.isEmpty()) {
        const QString question
            = QCoreApplication::translate("TForm", "%1\n\nDiscard the changes to the row and close the window?")
                  .arg(withFullStopUnlessPresent(refusal));
        const QString caption = Application ? Application->Title() : forms::programTitle();
        // Stays false unless the dialog call completes with a yes, so a failure while asking keeps
        // the window and its edits.
        bool discard = false;
        forms::guarded([&] { discard = forms::dialogs().confirmDiscard(caption, question); });
        if (!discard) {
            event->ignore();
            return;
        }
        discardPendingEdits();
    }
    event->accept();
    if (Application) {
        Application->formClosed(this);
    }
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show applies the request; later ones keep whatever size the user has given
    // the window.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Now the frame may be known: make the outer size what the description asked for.
        if (m_outerSize.isValid()) {
            applyOuterSize();
        }
    }
}
