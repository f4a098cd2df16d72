#include "RowConflictResolution.h"

#include "CellText.h"
#include "Dialogs.h"
#include "ERowConflict.h"
#include "Guarded.h"
#include "TDBGrid.h"
#include "TDataSource.h"

#include <QApplication>

namespace forms {

namespace {

// The data set's grids drop what their editors hold: the choice decides the row's values.
void closeEditorsOf(TDataSet *dataSet)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (TDBGrid *grid : window->findChildren<TDBGrid *>()) {
            if (grid->dataSet() == dataSet) {
                grid->discardEditor();
            }
        }
    }
}

RowConflict describe(const ERowConflict &conflict, const TDataSet &dataSet)
{
    RowConflict shown;
    shown.message = messageOf(conflict);
    shown.key = conflict.key();
    shown.deleted = conflict.deleted();
    QList<bool> typedInto(dataSet.fields().size(), false);
    for (const PendingValue &value : dataSet.pendingValues()) {
        typedInto[value.field] = true;
    }
    for (int i = 0; i < dataSet.fields().size(); ++i) {
        const TField *kind = dataSet.fields().at(i);
        RowConflict::Field field;
        field.name = kind->fieldName();
        const QVariant typed = dataSet.currentValue(i);
        field.typed = cellText(typed);
        field.typedNote = foreignNote(typed, kind);
        field.typedInto = typedInto.at(i);
        if (conflict.now()) {
            const QVariant stored = conflict.now()->values.value(i);
            field.stored = cellText(stored);
            field.storedNote = foreignNote(stored, kind);
            field.differs = stored.isValid() != typed.isValid() || stored != typed;
        }
        shown.fields.append(field);
    }
    return shown;
}

// A delete another user's change refused: delete it as it is stored now, or keep it.
bool resolveDeleteConflict(const ERowConflict &conflict, const QString &caption)
{
    TDataSet *dataSet = conflict.dataSet();
    if (!dataSet || dataSet->state() != DataSetState::Browse || dataSet->currentKey() != conflict.key()) {
        return false;
    }
    if (!conflict.now()) {
        // Deleted already: nothing to choose. Said as any error is, and the row leaves the views.
        dialogs().showError(caption, withFullStopIfAfterDot(messageOf(conflict)));
        guarded([&] { dataSet->refresh(); });
        return true;
    }
    RowConflict shown = describe(conflict, *dataSet);
    shown.caption = caption;
    shown.deleting = true;
    const ConflictChoice choice = dialogs().resolveConflict(shown);
    guarded([&] {
        if (choice == ConflictChoice::KeepMine) {
            dataSet->deleteAsStored(*conflict.now());
        } else {
            // The row stays; the grid shows it as it is stored now.
            dataSet->refresh();
        }
    });
    return true;
}

} // namespace

bool resolveRowConflict(const ERowConflict &conflict, const QString &caption)
{
    if (conflict.refused() == ERowConflict::Refused::Delete) {
        return resolveDeleteConflict(conflict, caption);
    }
    TDataSet *dataSet = conflict.dataSet();
    if (!dataSet || dataSet->state() != DataSetState::Edit || dataSet->currentKey() != conflict.key()) {
        return false;
    }
    RowConflict shown = describe(conflict, *dataSet);
    shown.caption = caption;
    ConflictChoice choice = dialogs().resolveConflict(shown);
    if (choice == ConflictChoice::KeepMine && conflict.deleted()) {
        choice = ConflictChoice::CopyAsNewRow; // nothing stored to keep it over
    }
    guarded([&] {
        switch (choice) {
        case ConflictChoice::KeepMine:
            closeEditorsOf(dataSet); // the typing is in the row already
            dataSet->rebaseEdit(*conflict.now());
            dataSet->post();
            break;
        case ConflictChoice::TakeTheirs:
            closeEditorsOf(dataSet);
            dataSet->cancel();
            dataSet->refresh();
            break;
        case ConflictChoice::CopyAsNewRow:
            closeEditorsOf(dataSet);
            dataSet->postAsNewRow();
            break;
        case ConflictChoice::KeepEditing:
            // The grid shows the other user's values where nothing was typed, and the next
            // post is checked against them.
            if (conflict.now()) {
                dataSet->rebaseUntyped(*conflict.now());
            }
            break;
        }
    });
    return true;
}

} // namespace forms
