// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace FileUtils {

// How many processors this process may run on: those the system lets it use
// (a container or `taskset` may allow fewer than the machine has), 0 when
// the system does not say.
std::size_t usable_processors();

} // namespace FileUtils
