#include "DBGridDelegate.h"

#include "DBGridModel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include <algorithm>

namespace forms {

namespace {

// Stops typing at a number of characters counted as the field counts them. Unlike a line
// edit's maximum length (UTF-16 units) it never cuts text set from the data, and an input
// method's two-unit characters count once.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int size, QObject *parent) : QValidator(parent), m_size(size), m_limit(size) {}

    // A loaded value longer than the size stays editable: it may shrink, not grow.
    void loaded(const QString &text)
    {
        m_limit = std::max<qsizetype>(m_size, TField::characterCount(text));
    }

    State validate(QString &input, int &) const override
    {
        return TField::characterCount(input) <= m_limit ? Acceptable : Invalid;
    }

private:
    qsizetype m_size;
    qsizetype m_limit;
};

} // namespace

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
        editor->setValidator(new CharacterLimit(field->size(), editor));
    }
    connect(editor, &QLineEdit::textEdited, this, [this] {
        m_refusedUntouched = false;
    });
    connect(editor, &QLineEdit::textEdited, this, &DBGridDelegate::textEdited);
    m_editor = editor;
    m_editorIndex = index;
    emit const_cast<DBGridDelegate *>(this)->editorCreated(editor);
    return editor;
}

void DBGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor) {
        m_refusedUntouched = false;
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
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *limit = const_cast<CharacterLimit *>(
            dynamic_cast<const CharacterLimit *>(lineEdit->validator()))) {
        limit->loaded(text);
    }
    lineEdit->setText(text);
    lineEdit->setModified(false);
}

void DBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit || !lineEdit->isModified()) {
        return;
    }
    if (model->setData(index, lineEdit->text(), Qt::EditRole)) {
        lineEdit->setModified(false);
    }
}

void DBGridDelegate::commitOpenEditor()
{
    if (!m_editor || !m_editorIndex.isValid() || !m_editor->isModified()) {
        return;
    }
    try {
        m_model->writeText(m_editorIndex, m_editor->text());
    } catch (...) {
        // Kept for the user to correct: selected, so typing replaces it.
        m_editor->selectAll();
        m_refusedUntouched = true;
        throw;
    }
    m_refusedUntouched = false;
    m_editor->setModified(false);
}

bool DBGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The item views' own rule writes and closes the editor on any focus loss, a message box
    // included: the refused text would be gone while its message shows.
    if (event->type() == QEvent::FocusOut && object == m_editor) {
        return false;
    }
    if (event->type() == QEvent::FocusIn && object == m_editor && m_refusedUntouched &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        // After the line edit's own focus handling.
        QMetaObject::invokeMethod(m_editor, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    // Ctrl+Tab leaves the grid, whose own Tab moves between cells: the grid handles it.
    if (event->type() == QEvent::KeyPress && object == m_editor) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            return false;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace forms
