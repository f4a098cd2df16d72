#include "DefaultDatabase.h"
#include "ReportpadVersion.h"
#include "RunProgram.h"
#include "Startup.h"
#include "Translations.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

// The two questions a packaged program must answer without a display: they are asked by
// people, by the manual page's generator and by the package's test, before any window exists.
constexpr const char *helpText
    = QT_TRANSLATE_NOOP("reportpad",
                        "Usage: reportpad [--help | --version]\n"
                        "\n"
                        "Edits the layout table item of the database known under the alias 报表 in a\n"
                        "grid with a record navigator, and shows its rows as text elements on a one-page\n"
                        "A4 report in a preview window (button 打印预览), from which the report can be\n"
                        "zoomed, printed and saved as PDF.\n"
                        "\n"
                        "Options:\n"
                        "  --help     show this text and exit\n"
                        "  --version  show the version and exit\n"
                        "\n"
                        "The database engine resolves the alias from its configuration file,\n"
                        "$REPORTPAD_DB_CONFIG if set, else\n"
                        "${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini; reportpad-db manages it.\n"
                        "When the variable is not set and that file does not exist yet, the first start\n"
                        "makes the default database, as reportpad-db init does.\n");

bool asked(int argc, char *argv[], const char *option)
{
    return argc == 2 && std::strcmp(argv[1], option) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asked(argc, argv, "--version")) {
        std::fputs("reportpad " REPORTPAD_VERSION "\n", stdout);
        return 0;
    }
    if (asked(argc, argv, "--help")) {
        // In the user's language, without a display: no windows yet.
        const QCoreApplication application(argc, argv);
        const i18n::Translations translations;
        std::fputs(QCoreApplication::translate("reportpad", helpText).toUtf8().constData(), stdout);
        return 0;
    }
    return forms::runProgram(argc, argv, [] {
        // The engine's default alias and database for an account that has no configuration
        // yet; a failure here ends the start like any other, through the last-chance handler.
        DefaultDatabase::initOnFirstStart();
        startReportpad();
    });
}
