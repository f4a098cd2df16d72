#pragma once

#include <exception>
#include <functional>
#include <utility>

// The boundary between Qt and our code. Every place where Qt calls into the class library and
// the call may raise (a click, a key, a grid or navigator action, a close) runs it through
// guarded(), so that no exception crosses the event loop: the error goes to the handler the
// application registered and the call returns false.
namespace forms {

// Shows an error caught at the boundary. The application object registers its default handler
// here while it exists; this file knows nothing of it, so that every control can report errors
// without depending on the application.
using ErrorHandler = std::function<void(const std::exception &)>;

// Makes `handler` the one errors go to; an empty handler restores the fallback. Returns the
// handler it replaced, so whoever registers can put it back.
ErrorHandler setErrorHandler(ErrorHandler handler);

// Shows the error through the registered handler, or, while none is registered, through the
// dialogs seam captioned with the program's name. Never throws.
void handleError(const std::exception &error) noexcept;
// For anything thrown that is not a std::exception.
void handleUnknownError() noexcept;

template <class F>
bool guarded(F &&action) noexcept
{
    try {
        std::forward<F>(action)();
        return true;
    } catch (const std::exception &error) {
        handleError(error);
    } catch (...) {
        handleUnknownError();
    }
    return false;
}

} // namespace forms
