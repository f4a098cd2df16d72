#pragma once

// The program's start-up, in order: initialise the application object, create the main window,
// create the report window, run the message loop. Errors propagate to the last-chance handler.
void startReportpad();
