#include "Guarded.h"

#include <QCoreApplication>

#include "Dialogs.h"
#include "Exception.h"

#include <cstdio>

namespace forms {

namespace {

ErrorHandler &registeredHandler()
{
    static ErrorHandler handler;
    return handler;
}

} // namespace

ErrorHandler setErrorHandler(ErrorHandler handler)
{
    return std::exchange(registeredHandler(), std::move(handler));
}

void handleError(const std::exception &error) noexcept
{
    try {
        if (const ErrorHandler &handler = registeredHandler()) {
            handler(error);
            return;
        }
        dialogs().showError(programTitle(), withFullStopIfAfterDot(messageOf(error)));
    } catch (...) {
        // The handler itself failed (no memory, a broken dialog): say so where it cannot fail.
        std::fputs("reportpad: an error could not be shown\n", stderr);
    }
}

void handleUnknownError() noexcept
{
    handleError(Exception(QCoreApplication::translate("Guarded", "An unknown error occurred")));
}

} // namespace forms
