/*
 * Creates an expression holder whose name and expression start out empty.
 */
#include "TQRFunction.h"

TQRFunction::TQRFunction(QObject *owner) : QObject(owner)
{
}
