#pragma once

#include <QtGlobal>

namespace bench {

// Peak resident memory of this process over a baseline, in bytes. start() hands free heap back
// to the system (so memory freed by earlier work cannot hide new growth), takes the resident
// size as the baseline and resets the kernel's peak (VmHWM) through /proc/self/clear_refs;
// growth() is the peak since then less the baseline.
class MemoryProbe {
public:
    // False when the peak cannot be reset (no /proc or an old kernel): growth() is then
    // meaningless.
    bool start();
    qint64 growth() const;
    qint64 baseline() const { return m_baseline; }

    // VmRSS and VmHWM of /proc/self/status, bytes; -1 when unreadable.
    static qint64 residentBytes();
    static qint64 peakResidentBytes();

private:
    qint64 m_baseline = 0;
};

} // namespace bench
