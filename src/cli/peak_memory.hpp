// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace Cli {

// The most memory the process has held resident so far, in KiB.
std::int64_t peak_rss_kib();

} // namespace Cli
