// The data set's life (open, close, loading from a description) and its field list. Moving
// through rows is in TDataSetNavigation.cpp, editing them in TDataSetEditing.cpp.
#include "TDataSet.h"

#include "EDatabaseError.h"
#include "TDataSet_p.h"

TDataSet::TDataSet(QObject *owner) : QObject(owner), m_row(std::make_unique<EditedRow>())
{
    // Connected first, so the count has moved on before any view hears of the change.
    const auto changed = [this] { ++m_revision; };
    connect(this, &TDataSet::stateChanged, this, changed);
    connect(this, &TDataSet::scrolled, this, changed);
    connect(this, &TDataSet::fieldChanged, this, changed);
    connect(this, &TDataSet::dataChanged, this, changed);
}

TDataSet::~TDataSet()
{
    // No virtual calls here: the subclass is gone. Persistent fields belong to the window and
    // only forget this data set; fields made on open die with it.
    for (TField *field : std::as_const(m_persistent)) {
        field->m_dataSet = nullptr;
        field->m_index = -1;
    }
    m_persistent.clear();
    m_fields.clear();
    for (const auto &field : m_ownedFields) {
        field->m_dataSet = nullptr;
    }
    m_ownedFields.clear();
}

void TDataSet::setActive(bool active)
{
    if (m_loading) {
        m_activeOnLoad = active;
        return;
    }
    if (active) {
        open();
    } else {
        close();
    }
}

void TDataSet::loaded()
{
    m_loading = false;
    if (m_activeOnLoad) {
        m_activeOnLoad = false;
        open();
    }
}

void TDataSet::open()
{
    if (active()) {
        return;
    }
    try {
        doOpen();
        m_row->read(doFirst());
    } catch (...) {
        // doOpen may have built fields or half the storage before failing.
        try {
            doClose();
        } catch (...) {
        }
        clearFields();
        m_row->read(std::nullopt);
        throw;
    }
    m_active = true;
    m_bof = true;
    m_eof = !m_row->stored();
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

void TDataSet::close()
{
    forgetReadRows();
    if (!active()) {
        return;
    }
    // Closing drops an unposted row, as a cursor does; views have had their chance through
    // post() before.
    m_active = false;
    doClose();
    clearFields();
    m_row->read(std::nullopt);
    m_eof = true;
    m_bof = true;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

bool TDataSet::canModify() const
{
    return active() && doCanModify();
}

QString TDataSet::doReadOnlyReason() const
{
    return tr("%1 is read-only").arg(displayName());
}

TField *TDataSet::findField(const QString &name) const
{
    const QList<TField *> &list = active() ? m_fields : m_persistent;
    for (TField *field : list) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    return nullptr;
}

TField *TDataSet::fieldByName(const QString &name) const
{
    if (TField *field = findField(name)) {
        return field;
    }
    throw EDatabaseError(tr("%1: field '%2' not found").arg(displayName(), name));
}

QString TDataSet::displayName() const
{
    return objectName().isEmpty() ? tr("The data set") : objectName();
}

void TDataSet::setFieldList(QList<TField *> fields)
{
    m_fields = std::move(fields);
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields.at(i)->m_index = i;
    }
}

void TDataSet::setOwnedFields(std::vector<std::unique_ptr<TField>> fields)
{
    QList<TField *> list;
    for (const auto &field : fields) {
        field->m_dataSet = this;
        list.append(field.get());
    }
    m_ownedFields = std::move(fields);
    setFieldList(std::move(list));
}

void TDataSet::attachPersistent(TField *field)
{
    if (!m_persistent.contains(field)) {
        m_persistent.append(field);
    }
}

void TDataSet::detachPersistent(TField *field)
{
    m_persistent.removeAll(field);
    if (active() && m_fields.contains(field)) {
        // A field of the open list is going away (its window is being torn down): the rows no
        // longer match the list, so the data set closes rather than misread them.
        try {
            close();
        } catch (...) {
        }
    }
    m_fields.removeAll(field);
}

void TDataSet::checkActive(const QString &operation) const
{
    if (!active()) {
        throw EDatabaseError(tr("Cannot %1: %2 is not open").arg(operation, displayName()));
    }
}

void TDataSet::checkModifiable() const
{
    if (!doCanModify()) {
        throw EDatabaseError(doReadOnlyReason());
    }
}

void TDataSet::checkInsertable() const
{
    checkModifiable();
    if (!m_insertRefusal.isEmpty()) {
        throw EDatabaseError(m_insertRefusal);
    }
}

void TDataSet::setInsertRefusal(const QString &reason)
{
    if (reason == m_insertRefusal) {
        return;
    }
    m_insertRefusal = reason;
    // The views' buttons follow the state.
    emit stateChanged();
}

void TDataSet::clearFields()
{
    for (TField *field : std::as_const(m_fields)) {
        field->m_index = -1;
    }
    m_fields.clear();
    std::vector<std::unique_ptr<TField>> owned = std::move(m_ownedFields);
    m_ownedFields.clear();
    for (const auto &field : owned) {
        field->m_dataSet = nullptr;
    }
}

TDataSet::ReadSnapshot::ReadSnapshot(TDataSet &dataSet) : m_dataSet(dataSet)
{
    m_dataSet.checkActive(tr("read its rows in one transaction"));
    m_dataSet.doBeginRead();
}

TDataSet::ReadSnapshot::~ReadSnapshot()
{
    m_dataSet.doEndRead();
}
