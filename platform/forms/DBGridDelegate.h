#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace forms {

class DBGridModel;

// The in-place editor of a data grid: a line edit. Only text the user changed is written back,
// so moving through a cell changes nothing and a null stays null.
//
// The editor never changes what it shows: typing stops at the string field's size, counted in
// characters as the field counts them, but a longer value stored by another program loads
// whole (its length is then the limit), and the field refuses it when it is written.
//
// Text the field refuses stays in the open editor, selected, until the user corrects it or
// leaves it with Esc; the grid decides what a refusal stops. The editor does not close when
// it loses the focus: the grid writes it when the focus goes to another control of its window,
// and a message box or another window taking the focus leaves it as it is.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DBGridDelegate(DBGridModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // The open editor, if any; owned by the view.
    QLineEdit *editor() const { return m_editor; }
    QModelIndex editorIndex() const { return m_editorIndex; }
    // Writes the open editor's text when the user changed it; keeps the editor open. Text the
    // field refuses raises (EDatabaseError) and stays in the editor, selected, to be offered
    // again.
    void commitOpenEditor();

signals:
    // The user typed into an editor (the grid starts editing the row).
    void textEdited();
    void editorCreated(QLineEdit *editor);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    DBGridModel *m_model;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    // The editor holds refused text the user has not touched since: it is selected again when
    // the editor gets the focus back (a message box's closing or a button's click on the way
    // may have cleared the selection).
    mutable bool m_refusedUntouched = false;
};

} // namespace forms
