#pragma once

#include "WindowPreviewHost.h"
#include "ReportDocument.h"

#include <QString>

#include <memory>
#include <optional>

class TApplication;
class TForm1;
class TForm2;

namespace db {
class Session;
}

namespace bench {

class BenchDatabase;

// Keeps what the latest preview showed and closes its window at once, as a user would, so
// that Button1Click's work can be timed without a window on screen. With a PDF file set, it
// saves the pages there first through the window's own "Save as PDF".
class RecordingPreviewHost : public reporting::WindowPreviewHost {
public:
    void show(TQRPreviewWindow &window) override;
    void wait(TQRPreviewWindow &window) override;

    const std::optional<reporting::ReportDocument> &lastDocument() const { return m_last; }
    void setPdfFile(const QString &path) { m_pdfFile = path; }
    // The preview window's error message of the latest save, empty when none.
    const QString &pdfError() const { return m_pdfError; }

private:
    std::optional<reporting::ReportDocument> m_last;
    QString m_pdfFile;
    QString m_pdfError;
};

// The program's windows over a benchmark database: the application object with a session over
// the database's configuration, the main window (TForm1), and the report window (TForm2) unless
// only the browse view is wanted, each made as the program makes them. The windows live until
// the harness goes; the program's window references are cleared then.
class ProgramHarness {
public:
    enum class Windows { MainOnly, MainAndReport };

    // Raises what the windows' constructors raise (a table that cannot open).
    ProgramHarness(const BenchDatabase &database, Windows windows);
    // The same over any alias configuration (a server's database).
    ProgramHarness(std::unique_ptr<db::Session> session, Windows windows);
    ~ProgramHarness();
    ProgramHarness(const ProgramHarness &) = delete;
    ProgramHarness &operator=(const ProgramHarness &) = delete;

    TForm1 &main() const;
    TForm2 &report() const;
    RecordingPreviewHost &previews() { return m_previews; }

    // What "打印预览" does (Button1Click), with the preview recorded; then the closed preview
    // window is deleted, as the event loop would.
    void preview();
    // Shows the main window and paints it (every control) into an image; returns the image's
    // size in pixels, 0 when nothing was painted.
    qint64 showFirstScreen();

    // Runs what was posted (deferred deletes, repaints), as the event loop would between
    // user actions.
    static void settle();

private:
    RecordingPreviewHost m_previews;
    std::unique_ptr<TApplication> m_application;
};

} // namespace bench
