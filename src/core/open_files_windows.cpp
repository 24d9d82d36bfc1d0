// SPDX-License-Identifier: Apache-2.0
#include "core/open_files.hpp"

namespace FileUtils {

// A process's handles are limited only by memory on Windows.
std::size_t open_file_share(std::size_t, std::size_t, std::size_t most)
{
    return most;
}

} // namespace FileUtils
