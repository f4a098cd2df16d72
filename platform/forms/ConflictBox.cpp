/*
 * Builds, entirely in the constructor, a modal dialog that explains a row conflict, lays out the
 * row's fields in a read-only table and offers buttons for resolving it. The conflict's deleting
 * and deleted flags select the wording, the table's columns and the buttons. An offered choice is
 * stored in m_choice before the dialog accepts, so the caller reads choice() once the box has
 * closed. Closing by any other way leaves m_choice at its initial KeepEditing.
 */
#include "ConflictBox.h"

#include "CellText.h"
#include "Exception.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace forms {

// Reads conflict only while building; the button handlers keep a copy of their choice, so the
// conflict need not outlive the constructor.
ConflictBox::ConflictBox(const RowConflict &conflict, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(conflict.caption);
    setModal(true);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    // The deleting case is tested first, so its question wins whatever the deleted flag says.
    const QString question = conflict.deleting
        ? tr("Below is the row as it is stored now beside the row as you read it. Delete it anyway?")
        : conflict.deleted ? tr("The row is no longer in the table. You can store what you typed as a new row.")
                           : tr("Below is the row as it is stored now beside the row as you have it. Which do "
                                "you want to keep?");
    auto *text = new QLabel(withFullStopUnlessPresent(conflict.message) + QStringLiteral("\n\n") + question, this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);

    // Column 0 holds the field names. A deleted row has no stored values, so its column is left
    // out (-1) and the user's values move from column 2 to column 1.
    const int storedColumn = conflict.deleted ? -1 : 1;
    const int typedColumn = conflict.deleted ? 1 : 2;
    auto *table = new QTableWidget(int(conflict.fields.size()), conflict.deleted ? 2 : 3, this);
    QStringList titles{tr("Field")};
    if (!conflict.deleted) {
        titles.append(tr("Stored now"));
    }
    titles.append(conflict.deleting ? tr("As you read it") : tr("Yours"));
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    const QColor differs = QColor(255, 236, 179);
    // A cell as the grid shows the value: its text, and a value of another form than the
    // field holds in the grid's ink, italic, with its note.
    auto cell = [](const QString &text, const QString &note) {
        auto *item = new QTableWidgetItem(text);
        if (!note.isEmpty()) {
            item->setForeground(foreignInk());
            QFont italic = item->font();
            italic.setItalic(true);
            item->setFont(italic);
            item->setToolTip(note);
        }
        return item;
    };
    for (int row = 0; row < conflict.fields.size(); ++row) {
        const RowConflict::Field &field = conflict.fields.at(row);
        table->setItem(row, 0, new QTableWidgetItem(field.name));
        QTableWidgetItem *typed = cell(field.typed, field.typedNote);
        // Bold is added to the font the cell already has, so a value with a note stays italic as
        // well.
        if (field.typedInto) {
            QFont bold = typed->font();
            bold.setBold(true);
            typed->setFont(bold);
        }
        table->setItem(row, typedColumn, typed);
        if (storedColumn >= 0) {
            QTableWidgetItem *stored = cell(field.stored, field.storedNote);
            table->setItem(row, storedColumn, stored);
            // Both cells are marked, so the difference shows from either side. With no stored
            // column there is nothing to compare and no mark.
            if (field.differs) {
                stored->setBackground(differs);
                typed->setBackground(differs);
            }
        }
    }
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    // The last column is skipped because it stretches over the remaining width. The others get two
    // average characters of room beyond their contents.
    for (int column = 0; column + 1 < table->columnCount(); ++column) {
        table->setColumnWidth(column, table->columnWidth(column) + 2 * table->fontMetrics().averageCharWidth());
    }
    // Every field in sight: the user weighs the whole row, not a part of it.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needs the rows to be filled in already: the hidden vertical header still knows their total
    // height. Rows totalling 150 pixels under a 25 pixel header with a 1 pixel frame give 150 + 25
    // + 2 = 177.
    table->setMinimumHeight(table->verticalHeader()->length() + table->horizontalHeader()->sizeHint().height()
                            + 2 * table->frameWidth());
    table->setMinimumWidth(420);

    auto *buttons = new QDialogButtonBox(this);
    // Each button is connected by its own clicked signal, since the button box emits neither
    // accepted nor rejected for the destructive and action roles. The handler captures choice by
    // value because it runs after this constructor has returned.
    auto offer = [&](const QString &caption, ConflictChoice choice, QDialogButtonBox::ButtonRole role) {
        QPushButton *button = buttons->addButton(caption, role);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            accept();
        });
        return button;
    };
    QPushButton *preferred = nullptr;
    // For a delete, KeepMine means the user's deletion goes ahead and TakeTheirs means the stored
    // row remains.
    if (conflict.deleting) {
        // Keeping the row is the answer that loses nothing.
        offer(tr("Delete it anyway"), ConflictChoice::KeepMine, QDialogButtonBox::DestructiveRole);
        preferred = offer(tr("Keep the row"), ConflictChoice::TakeTheirs, QDialogButtonBox::AcceptRole);
    } else if (conflict.deleted) {
        // KeepMine is not offered here: there is no stored row left to write the changes over.
        preferred = offer(tr("Insert mine as a new row"), ConflictChoice::CopyAsNewRow, QDialogButtonBox::AcceptRole);
        offer(tr("Discard my changes"), ConflictChoice::TakeTheirs, QDialogButtonBox::DestructiveRole);
    } else {
        preferred = offer(tr("Keep mine"), ConflictChoice::KeepMine, QDialogButtonBox::AcceptRole);
        offer(tr("Take theirs"), ConflictChoice::TakeTheirs, QDialogButtonBox::DestructiveRole);
        offer(tr("Save mine as a new row"), ConflictChoice::CopyAsNewRow, QDialogButtonBox::ActionRole);
    }
    if (!conflict.deleting) {
        // Rejecting leaves m_choice untouched, so this button gives the same KeepEditing as
        // closing the box with Esc.
        QPushButton *keepEditing = buttons->addButton(tr("Go on editing"), QDialogButtonBox::RejectRole);
        connect(keepEditing, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Each branch above has set preferred, so it is not null here. Being default and focused, it
    // is the button Enter presses.
    preferred->setDefault(true);
    preferred->setFocus();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
}

} // namespace forms
