#pragma once

#include "TNotifyEvent.h"

#include <QPushButton>

// A push button on a window. Geometry in design pixels relative to the window's client area.
// A click calls OnClick through the error guard; without a handler a click does nothing.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int TabOrder MEMBER m_tabOrder)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(TNotifyEvent OnClick READ onClick WRITE setOnClick)

public:
    // The window owns the button.
    explicit TButton(QWidget *owner = nullptr);

    void setLeft(int left) { move(left, y()); }
    void setTop(int top) { move(x(), top); }
    void setWidth(int width) { resize(width, height()); }
    void setHeight(int height) { resize(width(), height); }
    int tabOrder() const { return m_tabOrder; }

    const TNotifyEvent &onClick() const { return m_onClick; }
    void setOnClick(const TNotifyEvent &handler) { m_onClick = handler; }

private:
    void clickedByUser();

    int m_tabOrder = -1;
    TNotifyEvent m_onClick;
};
