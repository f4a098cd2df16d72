#pragma once

#include "LayoutCheck.h"
#include "PageSource.h"
#include "TDataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class TForm1;

// The preview's page as the layout table makes it: built again from the table when the main
// window's view of it (Table2) sees a change, its own posts and other programs' alike, and its
// elements moved by writing com of their row through Table2, as the grid writes it. Each
// element is tagged with its row's ID.
//
// A move is checked against the row as the page was built from it: a row someone else changed
// since is refused with the table's own sentence and nothing is written.
class LayoutPage : public reporting::PageSource {
    Q_OBJECT

public:
    // Borrows the main window, which owns this object.
    explicit LayoutPage(TForm1 *form);

    // For the preview builder: a new layout starts, one row of the report view is laid out (its
    // current row), and the layout is done with what the check found.
    void startLayout();
    void addRow(const TDataSet &view);
    void finishLayout(LayoutCheck check);
    // The layout before startLayout() is kept until the new one is kept (keepLayout) or given
    // up (abandonLayout: the one before comes back), for a preview that may be stopped.
    void keepLayout();
    void abandonLayout();

    reporting::ReportDocument rebuild() override;
    QString pageStatus(const reporting::ReportDocument &document) const override;
    QString moveRefusal() const override;
    QString elementName(qint64 tag) const override;
    std::optional<int> elementPlace(qint64 tag) const override;
    QString placeText(int place) const override;
    int nearestPlace(qint64 place) const override;
    int moveElement(qint64 tag, qint64 place) override;

private:
    // The rows as the page was built from them, long texts as their start: a page of many rows
    // must not hold each one's whole text. Each row is packed into a few dozen bytes, one after
    // another in large blocks: kept as a list of variants with a block per text, a row took some
    // 400 bytes, as much as its two elements, and in a block of its own still half as much. A
    // row holding a value of another kind than a number, a truth value, a text or bytes is kept
    // as read.
    class SeenRows {
    public:
        void insert(const RowData &row);
        std::optional<RowData> find(qint64 key) const;
        // The value of field `field` (invalid when the row has no such field); nullopt when
        // there is no row of that key.
        std::optional<QVariant> value(qint64 key, qsizetype field) const;
        void clear();

    private:
        static constexpr qsizetype BlockBytes = 64 * 1024;
        struct Block {
            std::unique_ptr<char[]> bytes;
            qsizetype size = 0;
            qsizetype used = 0;
        };
        // Where the row of `key` is packed; nullptr when it is not.
        const char *packed(qint64 key) const;

        std::vector<Block> m_blocks;
        // By key: the block's index in the high half, the offset in the block in the low half.
        QHash<qint64, qint64> m_packed;
        QHash<qint64, RowData> m_asRead;
        // The row being packed.
        QByteArray m_scratch;
    };

    TForm1 *m_form;
    // Their fields are the report view's, named (lower case) in m_fieldNames.
    SeenRows m_rows;
    QStringList m_fieldNames;
    std::optional<LayoutCheck> m_check;
    struct Layout {
        SeenRows rows;
        QStringList fieldNames;
        std::optional<LayoutCheck> check;
    };
    std::optional<Layout> m_before;
};
