// SPDX-License-Identifier: Apache-2.0
#include "core/processors.hpp"

#include <thread>

namespace FileUtils {

std::size_t usable_processors()
{
    return std::thread::hardware_concurrency();
}

// Windows makes no copies of a running process: one number does.
std::uint64_t this_process()
{
    return 0;
}

} // namespace FileUtils
