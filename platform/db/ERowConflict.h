#pragma once

#include "EDatabaseError.h"
#include "TDataSet.h"

#include <QPointer>

#include <optional>

// A post refused because another user changed or deleted the row since it was read, or a
// delete refused because another user changed it (or deleted it already: nothing to choose). It says what that user left, so that whoever
// shows it can let the user choose what to keep: the data set still holds the typing (or the
// row to delete) and the row as first read.
class ERowConflict : public EDatabaseError {
public:
    enum class Refused { Post, Delete };

    ERowConflict(QString message, QString reason, TDataSet *dataSet, qint64 key, std::optional<RowData> now,
                 Refused refused = Refused::Post)
        : EDatabaseError(std::move(message), std::move(reason)), m_dataSet(dataSet), m_key(key), m_now(std::move(now)),
          m_refused(refused)
    {
    }

    Refused refused() const { return m_refused; }
    // The data set whose post was refused; null once it is gone. Borrowed.
    TDataSet *dataSet() const { return m_dataSet.data(); }
    qint64 key() const { return m_key; }
    // The row as stored now, every value whole; nullopt: the row was deleted.
    const std::optional<RowData> &now() const { return m_now; }
    bool deleted() const { return !m_now.has_value(); }

private:
    QPointer<TDataSet> m_dataSet;
    qint64 m_key;
    std::optional<RowData> m_now;
    Refused m_refused;
};
