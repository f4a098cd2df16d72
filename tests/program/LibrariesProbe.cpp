// The program's start-up as the program runs it (same library, same steps, the alias
// configuration found the usual way) which, once the main window has been painted, writes every
// shared library its process has mapped, from /proc/self/maps, one "library <path>" line each,
// and every other file it has mapped (the font files among them), one "file <path>" line each,
// and ends. Exit code 0 only when the window was painted.
//
// With "--save-pdf FILE" it saves a one-page report as FILE instead, as the preview window's
// "Save as PDF" does, and writes "refused <message>" when that is refused.
#include "FirstPaintProbe.h"
#include "RunProgram.h"
#include "Startup.h"
#include "TApplication.h"
#include "ReportDocument.h"
#include "ReportOutput.h"
#include "Unit1.h"

#include "Exception.h"

#include <QFile>
#include <QSet>

#include <cstdio>

namespace {

void writeLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return;
    }
    QSet<QByteArray> written;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path < 0) {
            continue;
        }
        const QByteArray file = line.mid(path);
        if (!written.contains(file)) {
            written.insert(file);
            std::printf("%s %s\n", line.contains(".so") ? "library" : "file", file.constData());
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--save-pdf") {
        const QString file = QString::fromLocal8Bit(argv[2]);
        return forms::runProgram(argc, argv, [&file] {
            reporting::ReportDocument document;
            document.pageSize = QPageSize(QPageSize::A4);
            document.pages.append(reporting::Page());
            try {
                reporting::savePdf(document, file);
            } catch (const Exception &error) {
                std::printf("refused %s\n", error.message().toUtf8().constData());
            }
        });
    }
    bool shown = false;
    const int code = forms::runProgram(argc, argv, [&shown] {
        bench::FirstPaintProbe probe([] { return static_cast<QWidget *>(Form1); },
                                     [] {
                                         writeLibraries();
                                         Application->Terminate();
                                     });
        startReportpad();
        shown = probe.shown();
    });
    return code != 0 ? code : (shown ? 0 : 3);
}
