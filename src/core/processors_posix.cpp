// SPDX-License-Identifier: Apache-2.0
#include "core/processors.hpp"

#include <sched.h>
#include <thread>
#include <unistd.h>

namespace FileUtils {

std::size_t usable_processors()
{
#ifdef CPU_COUNT
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
    }
#endif
    return std::thread::hardware_concurrency();
}

std::uint64_t this_process()
{
    return static_cast<std::uint64_t>(::getpid());
}

} // namespace FileUtils
