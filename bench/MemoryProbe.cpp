/*
 * Measures how far this process's memory rises by parsing the kernel's status text; start() must
 * run first, because growth() subtracts the baseline it stores.
 */
#include "MemoryProbe.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace bench {

namespace {

qint64 statusKilobytes(const char *key)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return -1;
    }
    char line[256];
    qint64 kilobytes = -1;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        // The colon test stops a key from matching a longer field name that begins with it.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            long long value = 0;
            if (std::sscanf(line + keyLength + 1, "%lld", &value) == 1) {
                kilobytes = value;
            }
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

} // namespace

qint64 MemoryProbe::residentBytes()
{
    const qint64 kilobytes = statusKilobytes("VmRSS");
    // The kernel reports kB, so a line reading 2048 gives 2097152 bytes; -1 passes through
    // unscaled.
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

qint64 MemoryProbe::peakResidentBytes()
{
    const qint64 kilobytes = statusKilobytes("VmHWM");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

bool MemoryProbe::start()
{
    malloc_trim(0);
    m_baseline = residentBytes();
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    std::FILE *clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) {
        return false;
    }
    const bool written = std::fputs("5", clear) >= 0;
    // The stream is buffered, so a write the kernel refuses may show only when closing flushes it.
    const bool closed = std::fclose(clear) == 0;
    return written && closed && m_baseline >= 0;
}

qint64 MemoryProbe::growth() const
{
    // Memory already freed by now still counts, since the peak keeps it.
    return peakResidentBytes() - m_baseline;
}

} // namespace bench
