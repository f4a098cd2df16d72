/*
 * Passes the owner to QObject; the members' initialisers do the rest.
 */
#include "TQRSize.h"

TQRSize::TQRSize(QObject *owner) : QObject(owner)
{
}
