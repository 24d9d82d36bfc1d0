// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace Cli {

// What the program's exit status tells a script or a scheduled task.
enum class ExitStatus : int {
    done = 0,       // everything was done (check: the trees are the same)
    skipped = 1,    // the run completed but skipped something (check: the trees differ)
    ended_early = 2, // refused, failed part way or stopped on request
    usage = 64,     // the command line is wrong (EX_USAGE)
};

constexpr int code(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace Cli
