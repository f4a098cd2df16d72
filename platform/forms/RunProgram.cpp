/*
 * Runs a program's body between its set-up and a last-chance error report. runProgram() makes the
 * application objects that do not exist yet, calls the body and picks the exit code. An exception
 * from the body or from making the TApplication is worded by applicationErrorText() and passed to
 * reportLastChance(). By then a TApplication made here is already destroyed, while the Qt
 * application and the outer translations still serve the box.
 */
#include "RunProgram.h"

#include "Dialogs.h"
#include "Exception.h"
#include "GuardedApplication_p.h"
#include "TApplication.h"
#include "Translations.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <typeinfo>

namespace forms {

namespace {

void reportLastChance(const QString &text) noexcept
{
    try {
        // Written and flushed before the box opens, so the text is kept even if showing the box
        // fails.
        std::fputs(text.toUtf8().constData(), stderr);
        std::fputs("\n", stderr);
        std::fflush(stderr);
        dialogs().showApplicationError(text);
    } catch (...) {
        std::fputs(QCoreApplication::translate("RunProgram", "reportpad: the error box could not be shown\n")
                       .toUtf8()
                       .constData(),
                   stderr);
    }
}

} // namespace

QString applicationErrorText(const std::exception &error)
{
    const auto *ours = dynamic_cast<const Exception *>(&error);
    const QString className = ours ? ours->className() : demangledName(typeid(error));
    const QString message = messageOf(error);
    const void *address = ours ? ours->address() : nullptr;
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Padded to two hex digits per byte: with 8-byte pointers 0x4a2f reads 0000000000004A2F, and
    // an exception of a foreign class, having no address, shows all zeros.
    const QString where = QStringLiteral("%1").arg(quintptr(address), int(sizeof(void *) * 2), 16,
                                                  QLatin1Char('0')).toUpper();
    return QCoreApplication::translate("RunProgram", "Exception %1 in module %2 at %3.\n%4")
        .arg(className, module, where, withFullStopUnlessPresent(message));
}

int runProgram(int argc, char **argv, const std::function<void()> &body)
{
    std::optional<GuardedApplication> qtApplication;
    if (!QCoreApplication::instance()) {
        // QApplication keeps a reference to argc; the parameter outlives it here.
        qtApplication.emplace(argc, argv);
    }
    // The application object has its own; these outlive it for the last-chance box.
    std::optional<i18n::Translations> translations;
    if (QCoreApplication::instance()) {
        translations.emplace();
    }
    int exitCode = 0;
    try {
        std::unique_ptr<TApplication> application;
        if (!Application) {
            application = std::make_unique<TApplication>();
        }
        body();
        // Read while a TApplication made above still exists; it is destroyed at the end of this
        // block.
        exitCode = Application ? Application->ExitCode() : 0;
    } catch (const std::exception &error) {
        reportLastChance(applicationErrorText(error));
        return 1;
    } catch (...) {
        reportLastChance(applicationErrorText(Exception(QCoreApplication::translate("RunProgram", "Unknown error"))));
        return 1;
    }
    return exitCode;
}

} // namespace forms
