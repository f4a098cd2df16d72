#include "Guarded.h"

#include "Dialogs.h"
#include "Exception.h"
#include "TApplication.h"


#include <cstdio>

namespace forms {

void handleError(const std::exception &error) noexcept
{
    try {
        if (Application) {
            Application->HandleException(error);
            return;
        }
        const auto *ours = dynamic_cast<const Exception *>(&error);
        const QString message = ours ? ours->message() : QString::fromUtf8(error.what());
        dialogs().showError(programTitle(), withFullStopIfAfterDot(message));
    } catch (...) {
        // The handler itself failed (no memory, a broken dialog): say so where it cannot fail.
        std::fputs("reportpad: an error could not be shown\n", stderr);
    }
}

void handleUnknownError() noexcept
{
    handleError(Exception(QStringLiteral("An unknown error occurred")));
}

} // namespace forms
