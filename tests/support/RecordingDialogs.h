#pragma once

#include "Dialogs.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <ostream>
#include <utility>

namespace testsupport {

// Answers the class library's boxes without showing one (a test or a benchmark must never
// block), keeps what each would have shown, and answers questions from a queue: yes once it is
// empty.
class RecordingDialogs : public forms::Dialogs {
public:
    struct Shown {
        QString caption;
        QString text;
        bool windowVisible = false; // whether any top-level window was visible at that moment
    };

    void showError(const QString &caption, const QString &text) override
    {
        errors.append({caption, text, anyWindowVisible()});
    }
    // The caption is read when the box would show, so it is in the language of that moment.
    void showApplicationError(const QString &text) override
    {
        applicationErrors.append({forms::applicationErrorCaption(), text, anyWindowVisible()});
    }
    bool confirmDiscard(const QString &caption, const QString &question) override
    {
        return confirm(caption, question);
    }
    bool confirm(const QString &caption, const QString &question) override
    {
        questions.append({caption, question, anyWindowVisible()});
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Every error box since the last call, one "caption: text" a line; empty when there was none.
    QString takeErrors()
    {
        QStringList lines;
        for (const QList<Shown> *boxes : {&errors, &applicationErrors}) {
            for (const Shown &box : *boxes) {
                lines.append(box.caption + QStringLiteral(": ") + box.text);
            }
        }
        errors.clear();
        applicationErrors.clear();
        return lines.join(u'\n');
    }

    // The conflict box: answered from `choices` (KeepEditing when empty), after `whileShown`
    // has run, which stands for what another user does while this one reads the box.
    forms::ConflictChoice resolveConflict(const forms::RowConflict &conflict) override
    {
        conflicts.append(conflict);
        if (whileShown) {
            std::exchange(whileShown, nullptr)();
        }
        if (choices.empty()) {
            return forms::ConflictChoice::KeepEditing;
        }
        const forms::ConflictChoice choice = choices.front();
        choices.pop_front();
        return choice;
    }

    // The password box: answered from `passwords` (cancelled when empty).
    std::optional<db::PasswordAnswer> askPassword(const db::PasswordRequest &request) override
    {
        passwordRequests.append(request);
        if (passwords.empty()) {
            return std::nullopt;
        }
        const db::PasswordAnswer answer = passwords.front();
        passwords.pop_front();
        return answer;
    }

    static bool anyWindowVisible()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                return true;
            }
        }
        return false;
    }

    QList<Shown> errors;
    QList<Shown> applicationErrors;
    QList<Shown> questions;
    std::deque<bool> answers;
    QList<forms::RowConflict> conflicts;
    std::deque<forms::ConflictChoice> choices;
    std::function<void()> whileShown;
    QList<db::PasswordRequest> passwordRequests;
    std::deque<db::PasswordAnswer> passwords;
};

// The boxes in a failure message, one "caption | text" a line.
inline std::ostream &operator<<(std::ostream &os, const QList<RecordingDialogs::Shown> &boxes)
{
    for (const RecordingDialogs::Shown &box : boxes) {
        os << box.caption.toStdString() << " | " << box.text.toStdString() << '\n';
    }
    return os;
}

} // namespace testsupport
