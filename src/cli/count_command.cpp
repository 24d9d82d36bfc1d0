// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "core/exclude_patterns.hpp"
#include "engine/count.hpp"
#include "engine/version_store.hpp"
#include "words/failure_text.hpp"

#include <exception>
#include <ostream>
#include <vector>

namespace Cli {

// A missing root is counted as the window counts such an item (present on
// one side only), and said, with exit status 2: a scheduled job must tell a
// drive that is not plugged in from a copy out of date. A folder that could
// not be listed is named, with exit status 1: its figures are not the whole
// truth.
ExitStatus run_count(const Invocation& call, const Environment& environment)
{
    const Stopwatch stopwatch;
    CountOutcome outcome;
    outcome.compare = comparison_name(call.compare);
    outcome.root_missing = left_problem(call.left);
    if (outcome.root_missing.empty()) {
        outcome.root_missing = right_problem(call.right);
    }
    const std::string& root_missing = outcome.root_missing;
    ProgressPanel panel(panel_settings(environment, true, ProgressPanel::Mode::count));
    try {
        FileUtils::SameRule rule = same_rule(call.compare);
        const FileUtils::ExcludePatterns excluded(call.exclude);
        if (!excluded.empty()) {
            rule.excluded = &excluded;
        }
        // The versions a mirror keeps in RIGHT are no part of the copy.
        outcome.result = FileSync::count_directory_comparison(call.left, call.right, panel, environment.stop,
                                                              std::string(FileSync::versions_folder_name), {}, rule);
        if (outcome.result.superseded) {
            outcome.error = stopped_text;
        }
    } catch (const std::exception& error) {
        outcome.error = FileUtils::describe(error);
    }
    panel.finish();
    if (!outcome.error.empty()) {
        say_error(environment, outcome.error);
    } else if (!root_missing.empty()) {
        say_error(environment, root_missing);
    }
    const std::vector<FileUtils::Failure>& unseen = outcome.result.unseen;
    const bool root_unseen = !unseen.empty() && (unseen.front().path == call.left || unseen.front().path == call.right);
    if (outcome.error.empty()) {
        for (const FileUtils::Failure& failure : unseen) {
            environment.err << "Not counted: " << failure.path << " (" << FileUtils::reason(failure) << ")\n";
        }
        if (outcome.result.unseen_total > static_cast<std::int64_t>(unseen.size())) {
            environment.err << "Not counted: "
                            << outcome.result.unseen_total - static_cast<std::int64_t>(unseen.size())
                            << " more folders\n";
        }
    }
    if (call.json) {
        environment.out << count_json(outcome, stopwatch.seconds());
    } else if (outcome.error.empty()) {
        environment.out << count_text(outcome.result);
    }
    environment.out.flush();
    if (!outcome.error.empty() || !root_missing.empty() || root_unseen) {
        return ExitStatus::ended_early;
    }
    return unseen.empty() ? ExitStatus::done : ExitStatus::skipped;
}

} // namespace Cli
