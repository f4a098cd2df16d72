#pragma once

class TQRPreviewWindow;

namespace reporting {

// Where TQuickRep::Preview() shows its window and waits for the user. The report owns no host;
// one is lent to it with TQuickRep::setPreviewHost(), and tests lend their own so that no test
// blocks on a window.
class PreviewHost {
public:
    virtual ~PreviewHost();

    // Puts the new window on screen.
    virtual void show(TQRPreviewWindow &window) = 0;
    // Returns once the window is closed (it deletes itself on close; do not touch it after)
    // or the application is ending. Events keep flowing meanwhile.
    virtual void wait(TQRPreviewWindow &window) = 0;
};

} // namespace reporting
