/*
 * Adds three component types to the caller's registry, each named only by its template argument.
 */
#include "ReportClasses.h"

#include "Description.h"
#include "TQRBand.h"
#include "TQRDBText.h"
#include "TQuickRep.h"

namespace reporting {

void registerReportClasses(forms::ClassRegistry &registry)
{
    registry.add<TQuickRep>();
    registry.add<TQRBand>();
    registry.add<TQRDBText>();
}

} // namespace reporting
