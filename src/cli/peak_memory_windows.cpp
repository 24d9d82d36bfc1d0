// SPDX-License-Identifier: Apache-2.0
#include "cli/peak_memory.hpp"

#include <windows.h>

#include <psapi.h>

namespace Cli {

// Reads the process's peak working set, in bytes, and divides it by 1024; a failed query gives 0.
std::int64_t peak_rss_kib()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}

} // namespace Cli
