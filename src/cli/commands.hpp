// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/arguments.hpp"
#include "cli/exit_status.hpp"
#include "cli/run.hpp"

namespace Cli {

ExitStatus run_mirror(const Invocation& call, const Environment& environment);
ExitStatus run_count(const Invocation& call, const Environment& environment);
ExitStatus run_check(const Invocation& call, const Environment& environment);
ExitStatus run_versions(const Invocation& call, const Environment& environment);
ExitStatus run_log(const Invocation& call, const Environment& environment);

} // namespace Cli
