#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace forms {

class DBGridModel;

// The in-place editor of a data grid: a line edit limited to the string field's size. Only
// text the user changed is written back, so moving through a cell changes nothing and a null
// stays null.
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
    // Writes the open editor's text when the user changed it; keeps the editor open.
    void commitOpenEditor();

signals:
    // The user typed into an editor (the grid starts editing the row).
    void textEdited();
    void editorCreated(QLineEdit *editor);

private:
    DBGridModel *m_model;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
};

} // namespace forms
