#pragma once

// Internal to the class library, not for programs: what the data grid's sources share.

#include "EDatabaseError.h"
#include "Guarded.h"
#include "TDBGrid.h"

template <class F>
void TDBGrid::act(F &&action)
{
    ++m_busy;
    const bool done = forms::guarded(std::forward<F>(action));
    --m_busy;
    if (done) {
        forms::guarded([this] { sync(); });
        return;
    }
    // What stopped the action has been shown; a read failing again (the server gone) would
    // only say it twice.
    try {
        sync();
    } catch (const EDatabaseError &) {
    }
}
