#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>

// An event binding from a window description: a handler of the window, called with the
// component that raised the event. Handlers are declared Q_INVOKABLE as
//   void Button1Click(QObject *Sender);
struct TNotifyEvent {
    QPointer<QObject> target;
    QByteArray method; // the handler's name

    explicit operator bool() const { return target && !method.isEmpty(); }
    // Calls the handler; errors it raises propagate to the caller.
    void operator()(QObject *sender) const;

    friend bool operator==(const TNotifyEvent &a, const TNotifyEvent &b)
    {
        return a.target == b.target && a.method == b.method;
    }
};
Q_DECLARE_METATYPE(TNotifyEvent)
