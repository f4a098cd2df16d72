// The program's start-up as the real program runs it (same library, same steps, the alias
// configuration found the usual way), ended once the main window has been painted, so that a
// benchmark can time it as a child process. Exit code 0 only when the window was painted.
#include "FirstPaintProbe.h"
#include "RunProgram.h"
#include "Startup.h"
#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char *argv[])
{
    bool shown = false;
    const int code = forms::runProgram(argc, argv, [&shown] {
        bench::FirstPaintProbe probe([] { return static_cast<QWidget *>(Form1); },
                                     [] { Application->Terminate(); });
        startReportpad();
        shown = probe.shown();
    });
    return code != 0 ? code : (shown ? 0 : 3);
}
