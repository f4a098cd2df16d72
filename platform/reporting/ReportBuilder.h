#pragma once

#include "ReportDocument.h"

class TQuickRep;

namespace reporting {

// Builds the report's pages into vector recordings, without any window. Reads each element's
// data set at its current row; the detail loop moves the report's own data set. Raises what the
// data sets raise.
//
// Order on the paper: the title bands, column headers, a detail band per row of the report's
// data set, then the summary; page headers start every page (the first only with the
// FirstPageHeader option) and page footers end them (the last only with LastPageFooter). A band
// that does not fit, or asks for a new page, starts the next page. Without rows the report
// prints once with PrintIfEmpty and not at all without it.
ReportDocument buildReport(TQuickRep &report);

} // namespace reporting
