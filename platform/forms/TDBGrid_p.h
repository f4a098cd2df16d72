#pragma once

// Internal to the class library, not for programs: what the data grid's sources share.

#include "Guarded.h"
#include "TDBGrid.h"

template <class F>
void TDBGrid::act(F &&action)
{
    ++m_busy;
    forms::guarded(std::forward<F>(action));
    --m_busy;
    sync();
}
