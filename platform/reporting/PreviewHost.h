#pragma once

class TQuickRep;

namespace reporting {

// Where TQuickRep::Preview() sends the report to be built and shown. The report owns no host and
// knows nothing of windows; one is lent to it with TQuickRep::setPreviewHost(). The usual host
// (EventLoopPreviewHost) lives with the preview window in platform_reporting_widgets; tests lend
// their own so that no test blocks on a window.
class PreviewHost {
public:
    virtual ~PreviewHost();

    // Builds the report's pages and shows them; returns once the user is done with them or the
    // application is ending, keeping events flowing in the meantime. Raises what building
    // raises.
    virtual void preview(TQuickRep &report) = 0;
};

} // namespace reporting
