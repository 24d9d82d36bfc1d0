// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Cli {

// What the progress line shows at one moment.
struct Progress {
    std::string phase;  // what the run is doing when no transfer figures apply
    std::string action; // the file in hand: "Copying /a/b.txt (1.0Ko)"
    bool transferring = false;
    std::int64_t files_done = 0;
    std::int64_t files_total = 0; // 0 when not known
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    double bytes_per_second = 0;
    bool stopping = false; // a stop was asked for: the run ends after the file in hand
};

// One line of at most `width` - 1 columns (writing the last column makes
// some terminals wrap): the figures first, then the action's verb and as
// much of the end of its path as fits.
std::string progress_line(const Progress& progress, std::size_t width);

} // namespace Cli
