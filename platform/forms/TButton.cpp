#include "TButton.h"

#include "Guarded.h"

TButton::TButton(QWidget *owner) : QPushButton(owner)
{
    connect(this, &QPushButton::clicked, this, &TButton::clickedByUser);
}

void TButton::clickedByUser()
{
    if (!m_onClick) {
        return;
    }
    // Copy: the handler may rebind or destroy the button.
    const TNotifyEvent handler = m_onClick;
    forms::guarded([&handler, this] { handler(this); });
}
