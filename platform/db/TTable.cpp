#include "TTable.h"

#include "AliasConfig.h"
#include "DriverRegistry.h"
#include "EDatabaseError.h"
#include "ERowConflict.h"
#include "Session.h"
#include "TableDriver_p.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

QString db::notTaken()
{
    return QCoreApplication::translate("TTable", "the database did not take it (a rule of the table, such as a "
                                                 "trigger or a row policy, turned it away)");
}

namespace {

QString kindWithArticle(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
        return TTable::tr("a string");
    case FieldKind::Integer:
        return TTable::tr("an integer");
    case FieldKind::AutoInc:
        return TTable::tr("an auto-increment");
    case FieldKind::Boolean:
        return TTable::tr("a boolean");
    case FieldKind::Other:
        break;
    }
    return TTable::tr("another kind of");
}

// How a column's type reads in a message.
QString typeForMessage(const db::Column &column)
{
    return column.type.trimmed().isEmpty() ? TTable::tr("no type") : TTable::tr("the type '%1'").arg(column.type);
}

std::unique_ptr<TField> makeField(const db::Column &column)
{
    std::unique_ptr<TField> field;
    switch (column.kind.value_or(FieldKind::Other)) {
    case FieldKind::String: {
        auto string = std::make_unique<TStringField>();
        string->setSize(column.size);
        field = std::move(string);
        break;
    }
    case FieldKind::Integer:
        field = std::make_unique<TIntegerField>();
        break;
    case FieldKind::AutoInc:
        field = std::make_unique<TAutoIncField>();
        break;
    case FieldKind::Boolean:
        field = std::make_unique<TBooleanField>();
        break;
    case FieldKind::Other:
        field = std::make_unique<TOtherField>();
        break;
    }
    field->setFieldName(column.name);
    field->setReadOnly(column.readOnly());
    // A column the database fills in itself needs no value from the user.
    field->setRequired(column.notNull && !column.hasDefault && !column.readOnly());
    return field;
}

// Refuses, naming the field, a persistent field its column cannot hold: a column of no kind or
// of another kind, or a string column of another size. A column without a limit (TEXT) takes
// the field's size, which the field checks; SQLite keeps a boolean as 0 or 1, and editors that
// offer only SQLite's own types declare it INTEGER.
void checkFieldAgainstColumn(const TField &field, const db::Column &column, const QString &owner, const QString &table)
{
    if (!column.kind) {
        throw EDatabaseError(
            TTable::tr("%1: field '%2' has %3 in table '%4', which is not %5 field")
                .arg(owner, field.fieldName(), typeForMessage(column), table, kindWithArticle(field.kind())));
    }
    const bool booleanInIntegers = field.kind() == FieldKind::Boolean && *column.kind == FieldKind::Integer;
    if (*column.kind != field.kind() && !booleanInIntegers) {
        throw EDatabaseError(
            TTable::tr("%1: field '%2' is %3 field in table '%4', not %5 field")
                .arg(owner, field.fieldName(), kindWithArticle(*column.kind), table, kindWithArticle(field.kind())));
    }
    if (*column.kind == FieldKind::String && column.size > 0 && column.size != field.size()) {
        throw EDatabaseError(TTable::tr("%1: field '%2' holds %3 characters, but in table '%4' it holds %5")
                                 .arg(owner, field.fieldName())
                                 .arg(field.size())
                                 .arg(table)
                                 .arg(column.size));
    }
}

// Reaches the database the alias names, through the driver for its kind.
std::unique_ptr<db::TableDriver> makeDriver(const db::AliasEntry &entry, const QString &owner,
                                            db::Credentials &credentials)
{
    const db::DatabaseDriver *driver = db::DriverRegistry::find(entry.driver);
    if (!driver) {  // the configuration takes only registered drivers; an entry made by hand may not
        throw EConfigError(QCoreApplication::translate("AliasConfig",
                                                       "unknown driver '%1' for alias '%2'; the drivers are %3")
                               .arg(entry.driver, entry.name, db::DriverRegistry::names()));
    }
    return driver->openTable(entry, owner, credentials);
}

} // namespace

// What one open table holds: where it is, the column behind each field, and the database's
// driver.
struct TTable::OpenTable {
    db::TableLayout layout;
    std::unique_ptr<db::TableDriver> driver;
};

TTable::TTable(QObject *owner) : TDataSet(owner), m_fieldDefs(this), m_indexDefs(this), m_watch(new QTimer(this))
{
    m_watch->setInterval(watchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &TTable::watchForChanges);
}

TTable::~TTable() = default;

void TTable::setDatabaseName(const QString &alias)
{
    if (alias == m_databaseName) {
        return;
    }
    if (active()) {
        throw EDatabaseError(TTable::tr("%1: DatabaseName cannot be changed while the table is open; close it first")
                                 .arg(displayName()));
    }
    m_databaseName = alias;
}

void TTable::setTableName(const QString &name)
{
    if (name == m_tableName) {
        return;
    }
    if (active()) {
        throw EDatabaseError(
            TTable::tr("%1: TableName cannot be changed while the table is open; close it first").arg(displayName()));
    }
    m_tableName = name;
}

QString TTable::displayName() const
{
    if (!objectName().isEmpty()) {
        return objectName();
    }
    return m_tableName.isEmpty() ? TTable::tr("The table") : TTable::tr("Table '%1'").arg(m_tableName);
}

void TTable::checkOpenArguments() const
{
    if (!m_session) {
        throw EDatabaseError(TTable::tr("%1 has no session to resolve alias '%2'").arg(displayName(), m_databaseName));
    }
    if (m_databaseName.isEmpty()) {
        throw EDatabaseError(TTable::tr("%1: DatabaseName is not set").arg(displayName()));
    }
    if (m_tableName.isEmpty()) {
        throw EDatabaseError(TTable::tr("%1: TableName is not set").arg(displayName()));
    }
}

// The field list: the persistent fields, each checked against its column, or one new field per
// column. Fills the layout's columns and kinds in field order, and what a post writes and
// compares.
void TTable::matchFieldsToColumns(const QList<db::Column> &columns, db::TableLayout &layout)
{
    const QList<TField *> &persistent = persistentFields();
    if (!persistent.isEmpty()) {
        for (TField *field : persistent) {
            const auto column = std::find_if(columns.cbegin(), columns.cend(), [&](const db::Column &c) {
                return c.name.compare(field->fieldName(), Qt::CaseInsensitive) == 0;
            });
            if (column == columns.cend()) {
                throw EDatabaseError(TTable::tr("%1: field '%2' does not exist in table '%3'")
                                         .arg(displayName(), field->fieldName(), layout.table));
            }
            checkFieldAgainstColumn(*field, *column, displayName(), layout.table);
            // The column refuses nulls whatever the description says; refuse them here with a
            // message naming the field rather than at the database.
            if (column->notNull && !column->hasDefault && !column->readOnly()) {
                field->setRequired(true);
            }
            field->setReadOnly(column->readOnly());
            layout.columns.append(column->name);
            layout.kinds.append(field->kind());
        }
        setFieldList(persistent);
    } else {
        std::vector<std::unique_ptr<TField>> fields;
        for (const db::Column &column : columns) {
            fields.push_back(makeField(column));
            layout.columns.append(column.name);
            layout.kinds.append(column.kind.value_or(FieldKind::Other));
        }
        setOwnedFields(std::move(fields));
    }
    for (int i = 0; i < layout.kinds.size(); ++i) {
        if (!fields().at(i)->readOnly()) {
            layout.writable.append(i);
        }
        if (layout.kinds.at(i) != FieldKind::Other) {
            layout.compared.append(i);
        }
    }
}

void TTable::doOpen()
{
    checkOpenArguments();
    const db::AliasEntry &entry = m_session->config().resolve(m_databaseName);
    auto open = std::make_unique<OpenTable>();
    open->driver = makeDriver(entry, displayName(), m_session->credentials());
    open->driver->setTimeLimit(m_session->timeLimit());
    // A driver may take the schema from another table of the same name and check it only while
    // preparing; when the table changed in between, the schema is read again, once.
    for (int attempt = 0;; ++attempt) {
        open->layout = db::TableLayout();
        db::TableSchema schema = open->driver->readSchema(m_tableName, displayName());
        open->layout.table = schema.table;
        open->layout.key = schema.key;
        open->layout.assignedKey = schema.assignedKey;
        matchFieldsToColumns(schema.columns, open->layout);
        try {
            open->driver->prepare(open->layout, displayName());
            break;
        } catch (const db::ShapeChanged &) {
            if (attempt > 0) {
                throw;
            }
        }
    }
    m_open = std::move(open);
    m_changedElsewhere = false;
    m_watch->start();
}

void TTable::doClose()
{
    m_watch->stop();
    m_open.reset();
}

void TTable::watchForChanges()
{
    if (!m_open || !active()) {
        return;
    }
    const bool changed = m_open->driver->changedElsewhere();
    m_changedElsewhere = m_changedElsewhere || changed;
    if (!m_changedElsewhere) {
        return;
    }
    // A timer's slot must not let an error into the event loop; a table that cannot be read
    // now says so at the user's next action.
    try {
        if (state() == DataSetState::Browse) {
            m_changedElsewhere = false;
            refresh();
        } else if (changed) {
            // The edited row stays as the user has it; it is read again once the user is done
            // with it (a post compares it with the table anyway).
            refreshOthers();
        }
    } catch (const EDatabaseError &) {
    }
}

namespace {

// The values of the given fields, in the form they are bound in.
QVariantList valuesAt(const QList<QVariant> &values, const QList<int> &indexes)
{
    QVariantList picked;
    for (int index : indexes) {
        picked.append(values.value(index));
    }
    return picked;
}

} // namespace

template <class Read>
auto TTable::reading(Read &&read) const -> decltype(read())
{
    try {
        return read();
    } catch (const db::ShapeChanged &) {
        reopenLater();
        throw;
    }
}

void TTable::reopenLater() const
{
    if (m_reopenPending) {
        return;
    }
    m_reopenPending = true;
    // Scheduling is no change of the table itself; the open happens later, outside the read.
    auto *self = const_cast<TTable *>(this);
    QTimer::singleShot(0, self, [self] {
        self->m_reopenPending = false;
        // A slot must not let an error into the event loop: a table that cannot be opened
        // again stays closed, and the status line says it is not open.
        try {
            self->close();
            self->open();
        } catch (const EDatabaseError &) {
        }
    });
}

void TTable::doBeginRead()
{
    reading([&] { m_open->driver->beginRead(); });
}

void TTable::doEndRead() noexcept
{
    // Closed meanwhile: the transaction ended with the connection.
    if (m_open) {
        m_open->driver->endRead();
    }
}

std::optional<RowData> TTable::doFirst() const
{
    return reading([&] { return m_open->driver->first(); });
}

std::optional<RowData> TTable::doLast() const
{
    return reading([&] { return m_open->driver->last(); });
}

std::optional<RowData> TTable::doAfter(qint64 key) const
{
    return reading([&] { return m_open->driver->after(key); });
}

std::optional<RowData> TTable::doBefore(qint64 key) const
{
    return reading([&] { return m_open->driver->before(key); });
}

std::optional<RowData> TTable::doRead(qint64 key) const
{
    return reading([&] { return m_open->driver->read(key); });
}

std::optional<RowData> TTable::doReadWhole(qint64 key) const
{
    return reading([&] { return m_open->driver->readWhole(key); });
}

std::vector<RowData> TTable::doRows(std::optional<qint64> from, int count, bool forward) const
{
    std::vector<RowData> rows = reading([&] { return m_open->driver->rows(from, count, forward); });
    if (!forward) {
        std::reverse(rows.begin(), rows.end());
    }
    return rows;
}

double TTable::doPosition(qint64 key) const
{
    const std::optional<db::KeyBounds> bounds = reading([&] { return m_open->driver->bounds(); });
    if (!bounds || bounds->max <= bounds->min) {
        return 0.0;
    }
    return std::clamp(double(key - bounds->min) / double(bounds->max - bounds->min), 0.0, 1.0);
}

std::optional<RowData> TTable::doSeek(double fraction) const
{
    const std::optional<db::KeyBounds> bounds = reading([&] { return m_open->driver->bounds(); });
    if (!bounds) {
        return std::nullopt;
    }
    const qint64 target = bounds->min + qint64(fraction * double(bounds->max - bounds->min));
    return reading([&] { return m_open->driver->seek(std::clamp(target, bounds->min, bounds->max)); });
}

namespace {

// What a refused post says the editor still holds, after the reason (which the program's end,
// when the typing is dropped, reads alone).
QString keptInEditor(const QString &reason)
{
    return TTable::tr("%1; your changes are kept in the editor").arg(reason);
}

} // namespace

qint64 TTable::doInsert(const QList<QVariant> &values)
{
    try {
        return m_open->driver->insert(valuesAt(values, m_open->layout.writable));
    } catch (const db::WriteFailure &failure) {
        const QString what = TTable::tr("%1: the new row could not be written: %2");
        throw EDatabaseError(what.arg(displayName(), failure.message()), what.arg(displayName(), failure.reason()));
    }
}

void TTable::doUpdate(qint64 key, const QList<QVariant> &original, const QList<QVariant> &values)
{
    bool found = false;
    try {
        found = m_open->driver->update(key, valuesAt(values, m_open->layout.writable),
                                       valuesAt(original, m_open->layout.compared));
    } catch (const db::WriteFailure &failure) {
        const QString what = TTable::tr("%1: the row with ID %2 could not be written: %3").arg(displayName()).arg(key);
        throw EDatabaseError(what.arg(failure.message()), what.arg(failure.reason()));
    }
    if (!found) {
        if (m_open->driver->holds(key, valuesAt(original, m_open->layout.compared))) {
            const QString reason = TTable::tr("%1: the database did not take the change to the row with ID %2 (a "
                                              "rule of the table, such as a trigger or a row policy, turned it away)")
                                       .arg(displayName())
                                       .arg(key);
            throw EDatabaseError(keptInEditor(reason), reason);
        }
        // What the other user left, so that the user can weigh it against the typing.
        std::optional<RowData> now;
        try {
            now = m_open->driver->readWhole(key);
        } catch (const EDatabaseError &) {
            const QString reason
                = TTable::tr("The row with ID %1 was changed or deleted by another user since it was read").arg(key);
            throw EDatabaseError(keptInEditor(reason), reason);
        }
        const QString reason
            = now ? TTable::tr("The row with ID %1 was changed by another user since it was read").arg(key)
                  : TTable::tr("The row with ID %1 was deleted by another user since it was read").arg(key);
        throw ERowConflict(keptInEditor(reason), reason, this, key, std::move(now));
    }
}

void TTable::doDelete(qint64 key, const QList<QVariant> &original)
{
    bool found = false;
    try {
        found = m_open->driver->remove(key, valuesAt(original, m_open->layout.compared));
    } catch (const db::WriteFailure &failure) {
        throw EDatabaseError(TTable::tr("%1: the row with ID %2 could not be deleted: %3")
                                 .arg(displayName())
                                 .arg(key)
                                 .arg(failure.message()));
    }
    if (!found) {
        if (m_open->driver->holds(key, valuesAt(original, m_open->layout.compared))) {
            throw EDatabaseError(TTable::tr("%1: the database did not take the deletion of the row with ID %2 (a rule "
                                            "of the table, such as a trigger or a row policy, turned it away)")
                                     .arg(displayName())
                                     .arg(key));
        }
        std::optional<RowData> now;
        try {
            now = m_open->driver->readWhole(key);
        } catch (const EDatabaseError &) {
            throw EDatabaseError(TTable::tr("The row with ID %1 was changed or deleted by another user since it "
                                            "was read; it was not deleted")
                                     .arg(key));
        }
        if (!now) {
            // A conflict with nothing to choose: whoever shows it can show the table without it.
            const QString reason
                = TTable::tr("The row with ID %1 was deleted by another user already; there was nothing left to delete")
                      .arg(key);
            throw ERowConflict(reason, reason, this, key, std::nullopt, ERowConflict::Refused::Delete);
        }
        const QString reason
            = TTable::tr("The row with ID %1 was changed by another user since it was read; it was not deleted")
                  .arg(key);
        throw ERowConflict(reason, reason, this, key, std::move(now), ERowConflict::Refused::Delete);
    }
}

QString TTable::location() const
{
    return m_open && active() ? m_open->driver->place() : QString();
}

bool TTable::connectionLost() const
{
    return m_open && active() && m_open->driver->connectionLost();
}

QString TTable::editRefusal() const
{
    if (!m_open || !active()) {
        return QString();
    }
    if (m_cachedUpdates) {
        return TTable::tr("it holds cached updates, which this program never applies");
    }
    return m_open->driver->readOnlyReason();
}

bool TTable::doCanModify() const
{
    return !m_cachedUpdates && m_open && m_open->driver->readOnlyReason().isEmpty();
}

QString TTable::doReadOnlyReason() const
{
    if (m_cachedUpdates) {
        return TTable::tr("%1 is read-only: it holds cached updates, which this program never applies")
            .arg(displayName());
    }
    if (m_open) {
        if (const QString reason = m_open->driver->readOnlyReason(); !reason.isEmpty()) {
            return TTable::tr("%1 is read-only: %2").arg(displayName(), reason);
        }
    }
    return TDataSet::doReadOnlyReason();
}
