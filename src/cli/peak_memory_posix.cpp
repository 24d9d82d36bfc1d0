// SPDX-License-Identifier: Apache-2.0
#include "cli/peak_memory.hpp"

#include <sys/resource.h>

namespace Cli {

std::int64_t peak_rss_kib()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return usage.ru_maxrss; // KiB on Linux
}

} // namespace Cli
