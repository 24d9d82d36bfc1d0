// SPDX-License-Identifier: Apache-2.0
#include "core/open_files.hpp"

#include <algorithm>
#include <sys/resource.h>

namespace FileUtils {

std::size_t open_file_share(std::size_t parts, std::size_t least, std::size_t most)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return most;
    }
    const std::size_t share = static_cast<std::size_t>(limit.rlim_cur) / std::max<std::size_t>(parts, 1);
    return std::clamp(share, least, std::max(least, most));
}

} // namespace FileUtils
