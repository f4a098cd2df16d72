/*
 * Shows the class library's message boxes and questions, and decides which Dialogs object answers
 * them. Callers go through dialogs(), which picks the installed object or the built-in one at
 * every call; confirmRecordDeletion() takes the same path, so a substitute answers it too. Error
 * texts are first cut by fitForBox() to what half the screen holds, while questions go in whole. A
 * box blocks in exec(), and its answer is read only afterwards. The installed pointer is shared by
 * all callers and has no lock.
 */
#include "Dialogs.h"

#include "ConflictBox.h"
#include "PasswordBox.h"
#include "TDataSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace forms {

namespace {
// The one installation point of the seam; borrowed.
Dialogs *installed = nullptr;
}

namespace {

// About as many characters as a message box puts on a line before it wraps.
constexpr int boxLineCharacters = 70;

// A box whose text keeps to half the screen's height, so that it and its button always fit;
// the rest of a longer text is in its details, which scroll.
void setFittingText(QMessageBox &box, const QString &text)
{
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : 600;
    // With 1080 available pixels and a line spacing of 18, 1080 / 2 / 18 gives 30 lines. A very
    // low screen still gets 3, and the inner max() prevents a division by zero.
    const int lines = std::max(3, height / 2 / std::max(1, QFontMetrics(box.font()).lineSpacing()));
    const BoxText fitted = fitForBox(text, lines, boxLineCharacters);
    box.setText(fitted.shown);
    if (!fitted.details.isEmpty()) {
        box.setDetailedText(fitted.details);
    }
}

} // namespace

BoxText fitForBox(const QString &text, int maxLines, int lineCharacters)
{
    // Counts the lines the text takes once wrapped, and cuts where they run out.
    int lines = 0;
    qsizetype lineStart = 0;
    // Goes one step past the last character so that the final line is counted too; hence the size
    // check before each at(i).
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\n') && i - lineStart < lineCharacters) {
            continue;
        }
        if (++lines > maxLines) {
            // With maxLines 1, "ab", a line feed and "cd" exceed the limit at i = 5 with lineStart
            // 3, so "ab…" is shown.
            return BoxText{text.left(lineStart).trimmed() + QChar(0x2026), text};
        }
        // A line feed is skipped, but a line broken by length restarts at the character that did
        // not fit: 71 characters at width 70 make two lines.
        lineStart = (i < text.size() && text.at(i) == QLatin1Char('\n')) ? i + 1 : i;
    }
    return BoxText{text, QString()};
}

void Dialogs::showError(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, QString(), QMessageBox::Ok, QApplication::activeWindow());
    setFittingText(box, text);
    box.exec();
}

void Dialogs::showApplicationError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationErrorCaption(), QString(), QMessageBox::Ok);
    setFittingText(box, text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool Dialogs::confirm(const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Only Yes counts as consent; any other result of the box is a no.
    return box.exec() == QMessageBox::Yes;
}

bool Dialogs::confirmDiscard(const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

ConflictChoice Dialogs::resolveConflict(const RowConflict &conflict)
{
    ConflictBox box(conflict, QApplication::activeWindow());
    // The result of exec() is not needed, since the box itself keeps the choice.
    box.exec();
    return box.choice();
}

std::optional<db::PasswordAnswer> Dialogs::askPassword(const db::PasswordRequest &request)
{
    PasswordBox box(request, programTitle(), QApplication::activeWindow());
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return box.answer();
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
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static Dialogs messageBoxes;
    return installed ? *installed : messageBoxes;
}

bool confirmRecordDeletion(const TDataSet *dataSet)
{
    QString question = QCoreApplication::translate("TDBNavigator", "Delete record?");
    // The key is asked for only on an open data set; without one the general question stands.
    const std::optional<qint64> key = dataSet && dataSet->active() ? dataSet->currentKey() : std::nullopt;
    if (key) {
        const TField *named = nullptr;
        for (const TField *field : dataSet->fields()) {
            if (field->kind() == FieldKind::String) {
                named = field;
                break;
            }
        }
        // Only the first text field is tried: if it is null, the question names the key alone.
        question = named && !named->isNull()
                       ? QCoreApplication::translate("TDBNavigator", "Delete the row with ID %1 (%2 “%3”)?")
                             .arg(QString::number(*key), named->fieldName(), named->displayText())
                       : QCoreApplication::translate("TDBNavigator", "Delete the row with ID %1?").arg(*key);
    }
    return dialogs().confirm(programTitle(), question);
}

Dialogs *setDialogs(Dialogs *dialogs)
{
    Dialogs *previous = installed;
    installed = dialogs;
    return previous;
}

} // namespace forms
