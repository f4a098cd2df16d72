/*
 * Repoints a set of signal-to-signal connections whenever the data set changes, so listeners stay
 * connected to the source alone.
 */
#include "TDataSource.h"

TDataSource::TDataSource(QObject *owner) : QObject(owner)
{
}

void TDataSource::setDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet) {
        return;
    }
    // Dropped before the new links are made; otherwise the previous data set would still notify
    // this source's listeners.
    for (const QMetaObject::Connection &relay : std::as_const(m_relays)) {
        disconnect(relay);
    }
    m_relays.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_relays = {
            connect(dataSet, &TDataSet::stateChanged, this, &TDataSource::stateChanged),
            connect(dataSet, &TDataSet::scrolled, this, &TDataSource::scrolled),
            connect(dataSet, &TDataSet::fieldChanged, this, &TDataSource::fieldChanged),
            connect(dataSet, &TDataSet::dataChanged, this, &TDataSource::dataChanged),
            connect(dataSet, &TDataSet::aboutToLeaveRow, this, &TDataSource::aboutToLeaveRow),
            connect(dataSet, &QObject::destroyed, this, [this] {
                // By the time destroyed fires, the QPointer is already null, so listeners that
                // call dataSet() get none.
                m_relays.clear();
                emit dataSetChanged();
            }),
        };
    }
    emit dataSetChanged();
}
