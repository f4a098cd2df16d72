#pragma once

#include "TDataSet.h"

#include <QObject>
#include <QPointer>

// Links data-aware controls to a data set (borrowed: both are components of the same window)
// and relays the data set's notifications to them, so that a control follows whichever data
// set the source points at.
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ dataSet WRITE setDataSet)

public:
    Q_INVOKABLE explicit TDataSource(QObject *owner = nullptr);

    TDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet *dataSet);

signals:
    // The source now points at another data set (or none).
    void dataSetChanged();
    // Relayed from the data set.
    void stateChanged();
    void scrolled();
    void fieldChanged(int fieldIndex);
    void dataChanged();
    void aboutToLeaveRow(std::exception_ptr *refusal);

private:
    QPointer<TDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_relays;
};
