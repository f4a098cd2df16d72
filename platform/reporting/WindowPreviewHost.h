#pragma once

#include "PreviewHost.h"

class TQRPreviewWindow;

namespace reporting {

// A host that shows the pages in a preview window: builds the pages, makes the window (which
// deletes itself on close), lets show() and wait() put it on screen and wait for the user, and
// closes it if it is still open afterwards because the application is ending.
class WindowPreviewHost : public PreviewHost {
public:
    void preview(TQuickRep &report) final;

    // Puts the new window on screen.
    virtual void show(TQRPreviewWindow &window) = 0;
    // Returns once the window is closed (it deletes itself on close; do not touch it after)
    // or the application is ending. Events keep flowing meanwhile.
    virtual void wait(TQRPreviewWindow &window) = 0;
};

} // namespace reporting
