#pragma once

#include "TField.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

enum class DataSetState { Inactive, Browse, Edit, Insert };

class EditedRow;

// A text a row holds only the start of: far longer than a grid cell or a line on a page can
// show, so reading it whole for browsing would only cost time and memory.
struct TextStart {
    int field = 0;     // the field whose value in the row is the start
    qint64 bytes = 0;  // the whole value's size as stored
};

// One row as stored: its key (the table's rowid, which is also the ID of the layout table) and
// its values in the data set's field order. A row read for browsing may hold long texts only
// as their start (listed in `starts`); the data set reads them whole when a field needs them.
struct RowData {
    qint64 key = 0;
    QList<QVariant> values;
    QList<TextStart> starts = {};
};

// A field of the row being edited or inserted that the user gave a value: what the row held
// when it was read (nothing for a new row) and what was typed.
struct PendingValue {
    int field = 0;
    QVariant read;
    QVariant typed;
};

// A cursor over the rows of one table in ascending key order, with one current row and an edit
// buffer for it. Navigation reads only what it needs (a row, a screenful), never the table.
//
// End and start of table follow the classic cursor rules: next() from the last row sets eof()
// and keeps the last row current; prior() from the first row sets bof(); first() on an empty
// table leaves both set.
//
// Moving while a row is edited or inserted (first, last, next, prior, moveBy, locate,
// seekApproximate, insert, append, refresh) first emits aboutToLeaveRow(), so views push
// pending editor text, then posts the row if it was modified (a refused post raises and
// nothing moves) or drops it if not. close() drops it. Views' editors are reached only through
// that signal: whoever acts on the row for the user (a navigator, a window closing, a grid's
// own keys) calls takeViewEdits() or settleEdits() first.
//
// Errors are EDatabaseError (EConfigError for the alias configuration); a refused operation
// leaves the state, the current row and the edit buffer as they were.
class TDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ active WRITE setActive)

public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    bool active() const { return m_active; }
    // While the owner is being built from its description, Active=true is remembered and the
    // data set opens in loaded(), once every property is set.
    void setActive(bool active);
    void open();
    void close();
    // The description reader calls beginLoading() right after making the component and
    // loaded() once every property of the window is set.
    Q_INVOKABLE void beginLoading() { m_loading = true; }
    Q_INVOKABLE virtual void loaded();

    DataSetState state() const;
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;

    void first();
    void last();
    void next();
    void prior();
    // Moves up to n rows (negative: backwards); returns how many it moved.
    int moveBy(int n);
    // Makes the row with this key current; false (and no move) when there is none.
    bool locate(qint64 key);

    // The current row's key; nullopt on an empty table and for a row being inserted.
    std::optional<qint64> currentKey() const;
    // While inserting: the key of the row the new row is shown before; nullopt when it is shown
    // after the last row (append(), or insert() on an empty table).
    std::optional<qint64> insertionKey() const;

    // Copies the current row into the edit buffer. On an empty table it starts a new row
    // instead (as append()). Refused when canModify() is false.
    void edit();
    // Starts a new row before the current one (in display; rows are kept in key order, so a
    // posted row takes its place by its new key).
    void insert();
    // Starts a new row after the last one.
    void append();
    // Writes the edited or inserted row in a transaction of its own. On failure the data set
    // stays in its editing state with the typed values, and the error is raised. In Browse it
    // does nothing; an edited row with no change returns to Browse without writing. A posted
    // row is read back at once, so an inserted row shows the ID the database gave it.
    void post();
    void cancel();
    // Deletes the current row; the next row (or the new last one) becomes current. While
    // editing, the stored row is deleted and the edit dropped; while inserting, the new row is
    // dropped (nothing is stored yet).
    void deleteRecord();
    // Re-reads the current row and everything the views show.
    void refresh();
    // As refresh(), but a row being edited or inserted stays as it is: its typed values, and
    // the row as read, which a post compares with the table; the views read the rows around
    // it again.
    void refreshOthers();
    // True when the row in the edit buffer differs from what was read (or an inserted row got a
    // value); an untouched inserted row can be dropped with cancel().
    bool modified() const;
    // While editing or inserting: the fields the user typed into, in field order, with what
    // the row held when read and what was typed; empty in Browse.
    QList<PendingValue> pendingValues() const;
    // The same as a sentence's end for messages: "项目 “新”, com 7", values whole, in the
    // user's language.
    QString pendingValuesText() const;

    // After another user changed the row being edited (a post refused with ERowConflict): the
    // row as that user left it, `now` (read whole), becomes the row this edit changes. The
    // fields this user typed into keep what was typed, the others take the new stored values,
    // and the next post checks the row against `now`, as the first one did against the row
    // first read. `now` may be a row kept from an earlier read that holds long texts only as
    // their start: each is taken whole as the table holds it now if that still continues the
    // start, else the start stays and the post is refused as another user's change.
    void rebaseEdit(const RowData &now);
    // The same for a user who goes on editing after seeing `now`: the fields not typed into
    // take the new stored values, but those typed into stay checked against what was first
    // read, so that the next post takes over the other user's change of other fields and is
    // refused again where both changed the same field, which the user has not chosen over.
    void rebaseUntyped(const RowData &now);
    // Drops the edit of a stored row and posts what the user sees in it as a new row: the
    // fields a post writes, the key left for the table to give. A refused post leaves the new
    // row being inserted with those values.
    void postAsNewRow();
    // After another user changed the row a delete was refused for (ERowConflict of a delete):
    // deletes it as that user left it, `now`, checked against `now` as the first delete was
    // against the row first read. Does nothing when the current row is another.
    void deleteAsStored(const RowData &now);

    // Has the views write the text pending in their editors into the row (aboutToLeaveRow with
    // a place for a refusal). Text a field refuses raises that field's error, stays in its
    // editor, and nothing else happens.
    void takeViewEdits();
    // takeViewEdits(), then drops a new row nobody typed into, as leaving it would; an edited
    // or typed-into row stays as it is.
    void settleEdits();

    // False when closed, or when the storage refuses changes (read-only file, cached updates).
    bool canModify() const;
    // Why canModify() is false, as a sentence naming the data set; empty when it is true.
    QString readOnlyReason() const { return canModify() ? QString() : doReadOnlyReason(); }
    // Why no new row could ever be posted though rows can be changed: a field that must have a
    // value which no view lets the user fill in (a column the table requires and gives no
    // default, which a grid with columns of its own does not show). Set by such a view, which
    // says whose fault it is; empty: new rows are taken. insert() and append() refuse with it.
    void setInsertRefusal(const QString &reason);
    const QString &insertRefusal() const { return m_insertRefusal; }
    bool canInsert() const { return canModify() && m_insertRefusal.isEmpty(); }

    // The field list: persistent fields in their declared order if any, else one field object
    // per column made on open.
    const QList<TField *> &fields() const { return m_fields; }
    // Case-insensitive, first match in field-list order; nullptr when none.
    TField *findField(const QString &name) const;
    // As findField, but raises an EDatabaseError naming the data set and the field.
    TField *fieldByName(const QString &name) const;

    // Read-only access for views that show several rows; these do not move the cursor.
    std::vector<RowData> firstRows(int count) const;
    std::vector<RowData> lastRows(int count) const;
    // Rows with keys strictly after (or before) the given key, in ascending key order.
    std::vector<RowData> rowsAfter(qint64 key, int count) const;
    std::vector<RowData> rowsBefore(qint64 key, int count) const;

    // One consistent view of the table for a walk over its rows: while it lives, every read of
    // the data set sees the table as it was at the first of them (one read transaction), so
    // that a change another program commits half-way shows neither in the rows still to come
    // nor in those read. A post of this data set, or a data set closed meanwhile, ends it
    // early. Raises what a read raises; ending it never raises.
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(TDataSet &dataSet);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot &) = delete;
        ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    private:
        TDataSet &m_dataSet;
    };

    // Rough place of the current row in the table, 0..1, for a scroll bar; cheap.
    double approximatePosition() const;

    // Counts what the views were told (stateChanged, scrolled, fieldChanged, dataChanged): a view
    // that showed the rows at one revision shows them right at the same one, and need not read
    // them again to lay itself out anew.
    quint64 revision() const { return m_revision; }

    // How many rows the views show around the current row (at least 1). first() and last()
    // read that many rows in one statement and answer the views' firstRows/lastRows/rowsAfter/
    // rowsBefore/isEmpty/approximatePosition from them while they are told of the move
    // (scrolled()), so a view showing a screenful after a jump to an end reads nothing again.
    void setWindowRows(int rows) { m_windowRows = std::max(1, rows); }
    int windowRows() const { return m_windowRows; }
    // Moves to the row at about this place (0..1).
    void seekApproximate(double fraction);

    // The values of the current row, edited or not, in field order; whole, also a long text the
    // row was read with only the start of (read now, once).
    QVariant currentValue(int fieldIndex) const;
    // As currentValue(), but a long text the current row holds only the start of is that start
    // (at least some thousands of characters), and `whole` (when given) says false. For what
    // shows only a value's beginning: a grid cell, a line on a page.
    QVariant currentValueStart(int fieldIndex, bool *whole = nullptr) const;
    // The current row as read, long texts as their start where it holds only that (listed in
    // its `starts`): what a caller keeps to compare with later, at a row's cost, not a text's.
    // nullopt on an empty table and while inserting.
    std::optional<RowData> currentRowAsRead() const;
    // A value of a row the views were given (firstRows, rowsAfter, ...), read whole now when
    // the row holds only its start.
    QVariant wholeValue(const RowData &row, int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant &value);

    // Display name for messages: the component's name, or the table's.
    virtual QString displayName() const;

signals:
    void stateChanged();
    // The current row moved or its values were re-read.
    void scrolled();
    // A value of the current row's buffer changed (field index).
    void fieldChanged(int fieldIndex);
    // Rows were added, removed or re-read: views re-read what they show.
    void dataChanged();
    // Views push pending editor text into the row. `refusal` is where a view puts what a field
    // refused (the first refusal wins), so that the caller stops; nullptr when the caller goes
    // on whatever a view holds (a move while editing), and a view shows a refusal itself.
    void aboutToLeaveRow(std::exception_ptr *refusal);

protected:
    // Subclasses provide the storage.
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual std::optional<RowData> doFirst() const = 0;
    virtual std::optional<RowData> doLast() const = 0;
    virtual std::optional<RowData> doAfter(qint64 key) const = 0;
    virtual std::optional<RowData> doBefore(qint64 key) const = 0;
    virtual std::optional<RowData> doRead(qint64 key) const = 0;
    // The row with every value whole, for a row read with texts held as their start.
    virtual std::optional<RowData> doReadWhole(qint64 key) const { return doRead(key); }
    virtual std::vector<RowData> doRows(std::optional<qint64> from, int count, bool forward) const = 0;
    virtual double doPosition(qint64 key) const = 0;
    virtual std::optional<RowData> doSeek(double fraction) const = 0;
    // Returns the new key.
    virtual qint64 doInsert(const QList<QVariant> &values) = 0;
    virtual void doUpdate(qint64 key, const QList<QVariant> &original, const QList<QVariant> &values) = 0;
    virtual void doDelete(qint64 key, const QList<QVariant> &original) = 0;
    virtual bool doCanModify() const = 0;
    // ReadSnapshot's transaction; storage without one reads consistently anyway.
    virtual void doBeginRead() {}
    virtual void doEndRead() noexcept {}
    // Why doCanModify() is false, as a sentence naming the data set; used by edit(), insert(),
    // append() and deleteRecord() when they refuse.
    virtual QString doReadOnlyReason() const;

    // For subclasses building the field list on open: either the persistent fields (in their
    // order), or fields made for the columns, which the data set then owns until it closes.
    void setFieldList(QList<TField *> fields);
    void setOwnedFields(std::vector<std::unique_ptr<TField>> fields);
    const QList<TField *> &persistentFields() const { return m_persistent; }
    bool loading() const { return m_loading; }

private:
    friend class TField;
    void attachPersistent(TField *field);
    void detachPersistent(TField *field);
    void checkActive(const QString &operation) const;
    void checkModifiable() const;
    void checkInsertable() const;
    void checkRequired() const;
    // Before the cursor leaves the current row: a row being edited or inserted is posted if
    // modified, else dropped.
    void leaveEditing();
    void clearFields();
    void startInsert(std::optional<qint64> before);
    // Long texts the current row holds only the start of (TDataSetLongTexts.cpp).
    void completeCurrent(QHash<int, QVariant> *changed = nullptr) const;
    QList<QVariant> wholeCurrentValues() const;
    RowData withWholeTexts(const RowData &asRead) const;

    // Rows just read by first() or last(), contiguous in key order, kept only while scrolled()
    // is emitted: what the views ask for then is what the move has just read.
    struct ReadRows {
        std::vector<RowData> rows;
        bool fromStart = false; // rows.front() is the table's first row
        bool toEnd = false;     // rows.back() is the table's last row
    };
    class ReadRowsScope;
    // Before anything that changes or re-reads the table.
    void forgetReadRows();
    // Where the key is in m_readRows; -1 when not there (or nothing is kept).
    int readRowsIndex(qint64 key) const;
    // Moves to an end reading windowRows() rows; current is the row at that end.
    void moveToEnd(bool last);

    bool m_active = false;
    bool m_loading = false;
    bool m_activeOnLoad = false;
    bool m_eof = true;
    bool m_bof = true;
    // The current row and its edit; meaningful while active.
    std::unique_ptr<EditedRow> m_row;
    QList<TField *> m_fields;
    QList<TField *> m_persistent;
    std::vector<std::unique_ptr<TField>> m_ownedFields;
    int m_windowRows = 1;
    quint64 m_revision = 0;
    std::optional<ReadRows> m_readRows;
    QString m_insertRefusal;
};
