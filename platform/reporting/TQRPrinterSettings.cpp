#include "TQRPrinterSettings.h"

TQRPrinterSettings::TQRPrinterSettings(QObject *owner) : QObject(owner)
{
}
