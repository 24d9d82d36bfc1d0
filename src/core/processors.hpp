// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

namespace FileUtils {

// How many processors this process may run on: those the system lets it use
// (a container or `taskset` may allow fewer than the machine has), 0 when
// the system does not say.
std::size_t usable_processors();

// This process's number. A child made by fork() has another one, and none of
// the threads its parent had: what was started before the fork tells it so.
std::uint64_t this_process();

} // namespace FileUtils
