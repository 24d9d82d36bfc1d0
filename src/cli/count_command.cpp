// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "engine/count.hpp"
#include "engine/version_store.hpp"

#include <exception>
#include <ostream>

namespace Cli {

// A missing LEFT is no error here: the window counts such an item as
// present on one side only, and so does the command.
ExitStatus run_count(const Invocation& call, const Environment& environment)
{
    const Stopwatch stopwatch;
    ProgressPanel panel(panel_settings(environment, true, ProgressPanel::Mode::count));
    CountOutcome outcome;
    try {
        // The versions a mirror keeps in RIGHT are no part of the copy.
        outcome.result = FileSync::count_directory_comparison(call.left, call.right, panel, environment.stop,
                                                              std::string(FileSync::versions_folder_name));
        if (outcome.result.superseded) {
            outcome.error = stopped_text;
        }
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    panel.finish();
    if (!outcome.error.empty()) {
        say_error(environment, outcome.error);
    }
    if (call.json) {
        environment.out << count_json(outcome, stopwatch.seconds());
    } else if (outcome.error.empty()) {
        environment.out << count_text(outcome.result);
    }
    environment.out.flush();
    return outcome.error.empty() ? ExitStatus::done : ExitStatus::ended_early;
}

} // namespace Cli
