#pragma once

#include <exception>
#include <utility>

// The boundary between Qt and our code. Every place where Qt calls into the class library and
// the call may raise (a click, a key, a grid or navigator action, a close) runs it through
// guarded(), so that no exception crosses the event loop: the error goes to the application's
// default handler and the call returns false.
namespace forms {

// Shows the error through Application->HandleException, or, while no application object
// exists, through the dialogs seam captioned with the program's name. Never throws.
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
