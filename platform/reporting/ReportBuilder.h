#pragma once

#include "ReportDocument.h"

#include <QtGlobal>

#include <optional>

class TQuickRep;

namespace reporting {

// Builds the report's pages (records of what they draw, see Page.h), without any window. Reads each element's
// data set at its current row; the detail loop moves the report's own data set. Raises what the
// data sets raise.
//
// Order on the paper: the title bands, column headers, a detail band per row of the report's
// data set, then the summary; page headers start every page (the first only with the
// FirstPageHeader option) and page footers end them (the last only with LastPageFooter). A band
// that does not fit, or asks for a new page, starts the next page. Without rows the report
// prints once with PrintIfEmpty and not at all without it.
ReportDocument buildReport(TQuickRep &report);

// Told how far a build has come, and asked whether to go on.
class BuildProgress {
public:
    // A program lays its report out (reading its rows, placing elements) before the build
    // prints the elements.
    enum class Stage { Layout, Print };

    virtual ~BuildProgress();
    // Called as the work goes on: `done` rows laid out or elements printed, of `total` (0 when
    // not known). false stops the work at once.
    virtual bool step(Stage stage, qint64 done, qint64 total) = 0;
    // The work is over, whether it ran to its end or was stopped.
    virtual void finished() {}
};

// As buildReport(), telling `progress` (when given) after every element printed; nullopt when
// it said to stop: nothing of the pages built so far is kept, and the report is left as it was
// (its data set at whatever row the detail band had reached).
std::optional<ReportDocument> buildReport(TQuickRep &report, BuildProgress *progress);

} // namespace reporting
