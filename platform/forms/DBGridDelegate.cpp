#include "DBGridDelegate.h"

#include "DBGridModel.h"

namespace forms {

DBGridDelegate::DBGridDelegate(DBGridModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *DBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    const TField *field = m_model->columns().value(index.column()).field;
    if (field && field->kind() == FieldKind::String && field->size() > 0) {
        editor->setMaxLength(field->size());
    }
    connect(editor, &QLineEdit::textEdited, this, &DBGridDelegate::textEdited);
    m_editor = editor;
    m_editorIndex = index;
    emit const_cast<DBGridDelegate *>(this)->editorCreated(editor);
    return editor;
}

void DBGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editorIndex = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit) {
        return;
    }
    // The cells refresh while the row is edited; what the user typed stays.
    if (lineEdit->isModified()) {
        return;
    }
    lineEdit->setText(index.data(Qt::EditRole).toString());
    lineEdit->setModified(false);
}

void DBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit || !lineEdit->isModified()) {
        return;
    }
    // Written once: a refused value is not offered again when the editor closes.
    lineEdit->setModified(false);
    model->setData(index, lineEdit->text(), Qt::EditRole);
}

void DBGridDelegate::commitOpenEditor()
{
    if (m_editor && m_editorIndex.isValid()) {
        setModelData(m_editor, m_model, m_editorIndex);
    }
}

} // namespace forms
