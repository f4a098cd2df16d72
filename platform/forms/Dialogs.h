#pragma once

#include "Credentials.h"

#include <QList>
#include <QString>

#include <optional>

// Every message box and confirmation of the class library goes through this seam, so that a
// test can answer them without a window ever blocking. The default implementation shows
// QMessageBox dialogs; tests install their own with ScopedDialogs.
class TDataSet;

namespace forms {

// A row another user changed or deleted while this user was editing it, as the conflict box
// shows it, field by field.
struct RowConflict {
    // The values read as the grid's cells show them (forms::cellText), with the grid's
    // note for a value stored in another form than the field holds.
    struct Field {
        QString name;
        QString stored;    // what the other user left; empty when the row was deleted
        QString typed;     // what this user's row holds now
        bool typedInto = false; // this user changed the field
        bool differs = false;   // the values differ, even where the texts shown do not
        QString storedNote;     // forms::foreignNote of each, else empty
        QString typedNote;
    };
    QString caption;
    QString message; // why the post was refused
    qint64 key = 0;
    bool deleted = false;
    // A delete was refused, not a post: `typed` is then the row as this user read it, and the
    // ways out are KeepMine (delete it as stored now) and TakeTheirs (keep the row).
    bool deleting = false;
    QList<Field> fields;
};

// What the user makes of a RowConflict. A deleted row offers CopyAsNewRow (insert what was
// typed), TakeTheirs (drop the typing) and KeepEditing only.
enum class ConflictChoice {
    KeepMine,     // post the typed fields again over what the other user stored
    TakeTheirs,   // drop the typing and show the row as stored
    CopyAsNewRow, // leave the stored row alone and post what this user has as a new row
    KeepEditing,  // nothing yet: the row stays in editing as typed
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An error for the user: the application's default handler. Caption is the program's title.
    virtual void showError(const QString &caption, const QString &text);
    // The last-chance box, captioned applicationErrorCaption() ("Application Error"), task-modal.
    virtual void showApplicationError(const QString &text);
    // A yes/no question; true for yes.
    virtual bool confirm(const QString &caption, const QString &question);
    // A yes/no question whose yes throws away what the user typed: No is the default answer,
    // so Enter keeps it.
    virtual bool confirmDiscard(const QString &caption, const QString &question);
    // The conflict box: what is stored now and what this user typed, and the ways out.
    virtual ConflictChoice resolveConflict(const RowConflict &conflict);
    // The password a server alias wants (the password box); nullopt when the user cancels.
    virtual std::optional<db::PasswordAnswer> askPassword(const db::PasswordRequest &request);
};

// What a message box shows of a text: the whole when it takes at most `maxLines` lines of
// about `lineCharacters` characters, else its start ending in "…", with the whole text as the
// box's details.
struct BoxText {
    QString shown;
    QString details; // empty when the whole text is shown
};
BoxText fitForBox(const QString &text, int maxLines, int lineCharacters);

// The program file's base name: the caption of the program's message boxes.
QString programTitle();
// The caption of the last-chance box, in the user's language.
QString applicationErrorCaption();

// The dialogs in use: the installed ones, or the message-box implementation.
Dialogs &dialogs();

// Asked through dialogs() before a row is deleted from a grid or a navigator: "Delete the row
// with ID 3 (项目 “标题”)?", naming the current row of `dataSet` by its key and its first text
// field; "Delete record?" when there is no such row. True for yes.
bool confirmRecordDeletion(const TDataSet *dataSet);

// Installs `dialogs` (borrowed; nullptr restores the message boxes) and returns the previous
// installation (nullptr when it was the default).
Dialogs *setDialogs(Dialogs *dialogs);

// Installs a Dialogs for the lifetime of the guard and restores the previous one after.
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs &dialogs) : m_previous(setDialogs(&dialogs)) {}
    ~ScopedDialogs() { setDialogs(m_previous); }
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    Dialogs *m_previous;
};

} // namespace forms
