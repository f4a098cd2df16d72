#pragma once

#include "Dialogs.h"

#include <QStringList>

namespace bench {

// Answers every box of the class library without showing one (a benchmark must never block)
// and keeps what it was told, so that a benchmark fails instead of timing an error.
class BenchDialogs : public forms::Dialogs {
public:
    void showError(const QString &caption, const QString &text) override { m_errors.append(caption + QStringLiteral(": ") + text); }
    void showApplicationError(const QString &text) override { m_errors.append(text); }
    bool confirm(const QString &, const QString &) override { return true; }
    forms::ConflictChoice resolveConflict(const forms::RowConflict &conflict) override
    {
        m_errors.append(conflict.message);
        return forms::ConflictChoice::KeepEditing;
    }

    // The messages since the last call, joined; empty when there were none.
    QString takeErrors()
    {
        const QString joined = m_errors.join(u'\n');
        m_errors.clear();
        return joined;
    }

private:
    QStringList m_errors;
};

} // namespace bench
