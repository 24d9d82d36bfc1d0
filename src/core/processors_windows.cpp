// SPDX-License-Identifier: Apache-2.0
#include "core/processors.hpp"

#include <thread>

namespace FileUtils {

std::size_t usable_processors()
{
    return std::thread::hardware_concurrency();
}

} // namespace FileUtils
