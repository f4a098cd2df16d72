#pragma once

#include "TDataSource.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

// A row of ten buttons that move through and edit a data set: first, prior, next, last,
// insert, delete, edit, post, cancel, refresh. They share the navigator's width evenly and are
// enabled as the data set's state allows: first and prior off at the start of the table, next
// and last off at its end; insert, delete and edit while browsing a data set that can be
// modified (delete and edit not on an empty table); post and cancel only while editing;
// refresh while browsing. On a data set that takes no changes the buttons that change rows
// (insert, delete, edit, post, cancel) carry the reason as their tooltip, and insert carries the
// data set's insert refusal. Every action runs through the error guard; delete asks first when
// ConfirmDelete is on (through the dialogs seam).
//
// Geometry in design pixels relative to the window's client area; the window owns the
// navigator.
class TDBNavigator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int TabOrder MEMBER m_tabOrder)
    Q_PROPERTY(TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(TButtonSet VisibleButtons READ visibleButtons WRITE setVisibleButtons)
    Q_PROPERTY(bool ConfirmDelete MEMBER m_confirmDelete)

public:
    enum TNavigateBtn {
        nbFirst = 0x001,
        nbPrior = 0x002,
        nbNext = 0x004,
        nbLast = 0x008,
        nbInsert = 0x010,
        nbDelete = 0x020,
        nbEdit = 0x040,
        nbPost = 0x080,
        nbCancel = 0x100,
        nbRefresh = 0x200,
    };
    Q_DECLARE_FLAGS(TButtonSet, TNavigateBtn)
    Q_FLAG(TButtonSet)
    static constexpr int ButtonCount = 10;

    explicit TDBNavigator(QWidget *owner = nullptr);

    void setLeft(int left) { move(left, y()); }
    void setTop(int top) { move(x(), top); }
    void setWidth(int width) { resize(width, height()); }
    void setHeight(int height) { resize(width(), height); }
    int tabOrder() const { return m_tabOrder; }

    TDataSource *dataSource() const { return m_dataSource; }
    // Borrowed: a component of the same window.
    void setDataSource(TDataSource *source);
    TButtonSet visibleButtons() const { return m_visible; }
    void setVisibleButtons(TButtonSet buttons);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }

    // The button for `which` (one flag); owned by the navigator.
    QToolButton *button(TNavigateBtn which) const;
    // Does what clicking the button does (through the guard), when it is enabled.
    void click(TNavigateBtn which);
    // Re-reads the data set's state into the buttons' enabled states.
    void updateButtons();

private:
    void perform(TNavigateBtn which);

    QToolButton *m_buttons[ButtonCount];
    QPointer<TDataSource> m_dataSource;
    TButtonSet m_visible = TButtonSet(0x3FF);
    bool m_confirmDelete = true;
    int m_tabOrder = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBNavigator::TButtonSet)
