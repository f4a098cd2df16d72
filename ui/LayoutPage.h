#pragma once

#include "LayoutCheck.h"
#include "PageSource.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class TDataSet;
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
    // A row as the page was built from it: every value by field name (lower case).
    struct SeenRow {
        QString item;
        int com = 0;
        QHash<QString, QVariant> values;
    };

    TForm1 *m_form;
    QHash<qint64, SeenRow> m_rows;
    std::optional<LayoutCheck> m_check;
    std::optional<std::pair<QHash<qint64, SeenRow>, std::optional<LayoutCheck>>> m_before;
};
