/*
 * Runs Qt's event delivery inside guarded(), so an event whose handler throws is reported and
 * returned as unhandled.
 */
#include "GuardedApplication_p.h"

#include "Guarded.h"

namespace forms {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace forms
