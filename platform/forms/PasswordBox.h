#pragma once

#include "Credentials.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace forms {

// Asks for the password of a server alias: names the alias, the server and the user, says
// when the last one was refused, offers to remember it in the keyring, or says why it cannot
// (then the password lasts for this session).
class PasswordBox : public QDialog {
    Q_OBJECT

public:
    PasswordBox(const db::PasswordRequest &request, const QString &caption, QWidget *parent = nullptr);
    // What was typed; only meaningful after the box was accepted.
    db::PasswordAnswer answer() const;

private:
    QLineEdit *m_password;
    QCheckBox *m_remember;
};

} // namespace forms
