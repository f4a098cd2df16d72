#pragma once

#include "Dialogs.h"

#include <QDialog>

// The box for a row another user changed or deleted while this user edited it: the reason,
// a table of the fields with what is stored now beside what this user has (the fields this
// user typed into in bold, the ones that differ marked), and one button per way out. Closing
// it any other way keeps the row in editing.
namespace forms {

class ConflictBox : public QDialog {
    Q_OBJECT

public:
    explicit ConflictBox(const RowConflict &conflict, QWidget *parent = nullptr);
    ConflictChoice choice() const { return m_choice; }

private:
    ConflictChoice m_choice = ConflictChoice::KeepEditing;
};

} // namespace forms
