#include "TNotifyEvent.h"

#include <QMetaMethod>

void TNotifyEvent::operator()(QObject *sender) const
{
    if (!*this) {
        return;
    }
    // Called directly, not queued: the handler runs now, and what it raises reaches our caller.
    QMetaObject::invokeMethod(target.data(), method.constData(), Qt::DirectConnection, Q_ARG(QObject *, sender));
}
