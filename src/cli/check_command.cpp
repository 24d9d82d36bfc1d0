// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "core/compare.hpp"
#include "engine/version_store.hpp"

#include <exception>
#include <ostream>
#include <stop_token>

namespace Cli {
namespace {

// As the window marks an item, and as the mirror would copy it: kinds
// first, then a folder by the tree check and a file by the rule asked for.
// RIGHT is followed, as the mirror follows it.
bool same(const Invocation& call, const std::stop_token& stop, FileUtils::Failure& unseen)
{
    // The versions a mirror keeps in RIGHT are no part of the copy.
    return FileUtils::items_match(call.left, call.right, stop, true, std::string(FileSync::versions_folder_name),
                                  &unseen, same_rule(call.compare));
}

// Whether what could not be seen is a root itself: then nothing was compared.
bool at_a_root(const FileUtils::Failure& unseen, const Invocation& call)
{
    return unseen && (unseen.path == call.left || unseen.path == call.right);
}

CheckOutcome check(const Invocation& call, const Environment& environment)
{
    CheckOutcome outcome;
    outcome.compare = comparison_name(call.compare);
    outcome.error = left_problem(call.left);
    if (outcome.error.empty()) {
        outcome.error = right_problem(call.right);
    }
    if (!outcome.error.empty()) {
        return outcome;
    }
    try {
        outcome.identical = same(call, environment.stop, outcome.unseen);
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    if (at_a_root(outcome.unseen, call)) {
        outcome.identical.reset();
        outcome.error = outcome.unseen.why;
    }
    if (environment.stop.stop_requested()) {
        outcome.identical.reset();
        outcome.error = stopped_text;
    }
    return outcome;
}

} // namespace

ExitStatus run_check(const Invocation& call, const Environment& environment)
{
    const Stopwatch stopwatch;
    const CheckOutcome outcome = check(call, environment);
    if (!outcome.error.empty()) {
        say_error(environment, outcome.error);
    } else if (outcome.unseen) {
        environment.err << "Not compared: " << outcome.unseen.path << " (" << outcome.unseen.why << ")\n";
    }
    if (call.json) {
        environment.out << check_json(outcome, stopwatch.seconds());
    } else if (outcome.identical) {
        environment.out << (*outcome.identical ? "same\n" : "different\n");
    }
    environment.out.flush();
    if (!outcome.identical) {
        return ExitStatus::ended_early;
    }
    return *outcome.identical ? ExitStatus::done : ExitStatus::skipped;
}

} // namespace Cli
