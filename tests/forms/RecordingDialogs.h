#pragma once

#include "Dialogs.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

// Answers the class library's dialogs without showing any: records what would have been shown
// and answers confirmations from a queue (yes when it is empty).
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
    void showApplicationError(const QString &text) override
    {
        applicationErrors.append({QStringLiteral("Application Error"), text, anyWindowVisible()});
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
};
