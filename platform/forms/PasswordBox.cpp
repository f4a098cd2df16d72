/*
 * Builds the dialog that asks for a server password and turns its two inputs into an answer. The
 * constructor lays out everything from the request, including notes that appear only when the
 * request reports a problem. The caller runs the box and reads answer() after acceptance, while
 * the box still exists, because the values are taken straight from the widgets.
 */
#include "PasswordBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

PasswordBox::PasswordBox(const db::PasswordRequest &request, const QString &caption, QWidget *parent)
    : QDialog(parent), m_password(new QLineEdit(this)),
      m_remember(new QCheckBox(tr("Remember the password in the keyring"), this))
{
    setWindowTitle(caption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    // Both sentences must keep %1 for the user and %2 for the alias, whatever their word order,
    // because one arg() call fills either.
    QString text = request.refused
        ? tr("The server refused the password. Enter the password of user %1 for alias %2 again.")
        : tr("The PostgreSQL server of alias %2 asks for the password of user %1.");
    auto *question = new QLabel(text.arg(request.user.toHtmlEscaped(), request.alias.toHtmlEscaped()), this);
    question->setWordWrap(true);
    layout->addWidget(question);

    auto *form = new QFormLayout;
    form->addRow(tr("Alias:"), new QLabel(request.alias.toHtmlEscaped(), this));
    form->addRow(tr("Server:"), new QLabel(tr("host %1, port %2").arg(request.host, request.port).toHtmlEscaped(),
                                           this));
    form->addRow(tr("User:"), new QLabel(request.user.toHtmlEscaped(), this));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setObjectName(QStringLiteral("password"));
    form->addRow(tr("Password:"), m_password);
    layout->addLayout(form);

    m_remember->setObjectName(QStringLiteral("remember"));
    layout->addWidget(m_remember);
    // The box can still be accepted without a keyring; only remembering is ruled out. This note
    // and the one below are independent, so both may appear.
    if (!request.keyringProblem.isEmpty()) {
        m_remember->setEnabled(false);
        auto *note = new QLabel(tr("The password cannot be remembered: %1. It is used for this session only.")
                                    .arg(request.keyringProblem.toHtmlEscaped()),
                                this);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("keyringNote"));
        layout->addWidget(note);
    }
    if (!request.passFileProblem.isEmpty()) {
        auto *note = new QLabel(tr("Note: %1.").arg(request.passFileProblem.toHtmlEscaped()), this);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("passFileNote"));
        layout->addWidget(note);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the label changes: the button keeps its accept role, so it still emits accepted(). The
    // text is not checked, so an empty password can be submitted.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Connect"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    m_password->setFocus();
}

db::PasswordAnswer PasswordBox::answer() const
{
    // A disabled check box counts as unticked, so a request with a keyring problem never asks for
    // the password to be remembered.
    return db::PasswordAnswer{m_password->text(), m_remember->isEnabled() && m_remember->isChecked()};
}

} // namespace forms
