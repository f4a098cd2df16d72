#pragma once

#include "WindowPreviewHost.h"

namespace reporting {

// The usual host: shows the window maximized and not modal, so the program's other windows
// stay usable, and waits in a nested event loop until the window is gone or the application
// is ending (QCoreApplication::exit() ends nested loops; aboutToQuit ends this one too).
class EventLoopPreviewHost : public WindowPreviewHost {
public:
    void show(TQRPreviewWindow &window) override;
    void wait(TQRPreviewWindow &window) override;
};

} // namespace reporting
