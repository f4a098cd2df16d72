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
    const TDataSet *data = dataSet();
    const bool editing = data && data->active() && data->state() != DataSetState::Browse;
    if (done && !editing) {
        forms::guarded([this] { sync(); });
        return;
    }
    // What stopped the action has been shown; a read failing again (the server gone) would
    // only say it twice. While a row is being edited, the rows around it that cannot be read
    // now stay as they are shown: a box would take the typing away from the editor, and the
    // post says what is wrong.
    try {
        sync();
    } catch (const EDatabaseError &) {
    }
}
