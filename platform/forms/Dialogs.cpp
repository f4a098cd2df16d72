#include "Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace forms {

namespace {
// The one installation point of the seam; borrowed.
Dialogs *installed = nullptr;
}

void Dialogs::showError(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void Dialogs::showApplicationError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationErrorCaption(), text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool Dialogs::confirm(const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool Dialogs::confirmDiscard(const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString applicationErrorCaption()
{
    return QCoreApplication::translate("Dialogs", "Application Error");
}

QString programTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

Dialogs &dialogs()
{
    static Dialogs messageBoxes;
    return installed ? *installed : messageBoxes;
}

bool confirmRecordDeletion()
{
    return dialogs().confirm(programTitle(), QCoreApplication::translate("TDBNavigator", "Delete record?"));
}

Dialogs *setDialogs(Dialogs *dialogs)
{
    Dialogs *previous = installed;
    installed = dialogs;
    return previous;
}

} // namespace forms
