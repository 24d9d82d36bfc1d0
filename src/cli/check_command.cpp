// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "core/compare.hpp"
#include "engine/version_store.hpp"

#include "core/exclude_patterns.hpp"
#include "core/size_format.hpp"
#include "words/failure_text.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <system_error>
#include <thread>

namespace Cli {
namespace {

// As the window marks an item, and as the mirror would copy it: kinds
// first, then a folder by the tree check and a file by the rule asked for.
// RIGHT is followed, as the mirror follows it.
bool same(const Invocation& call, const std::stop_token& stop, FileUtils::Failure& unseen,
          const FileUtils::SameRule& rule)
{
    // The versions a mirror keeps in RIGHT are no part of the copy.
    return FileUtils::items_match(call.left, call.right, stop, true, std::string(FileSync::versions_folder_name),
                                  &unseen, rule);
}

// The check by contents reads every file of both trees: the progress line
// says how much of the left it has read, ten times a second, until the
// check is over.
class ContentsTicker {
public:
    ContentsTicker(const Environment& environment, const std::atomic<std::uint64_t>& read)
        : panel_(panel_settings(environment, true, ProgressPanel::Mode::count)), read_(read)
    {
        if (!panel_.draws()) {
            return;
        }
        try {
            thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
        } catch (const std::system_error&) {
            // No thread: the check runs without its progress line.
        }
    }
    ~ContentsTicker() { finish(); }
    ContentsTicker(const ContentsTicker&) = delete;
    ContentsTicker& operator=(const ContentsTicker&) = delete;

    void finish()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        panel_.finish();
    }

private:
    void run(std::stop_token stop)
    {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            panel_.listing("comparing contents: " + FileUtils::size_format(static_cast<double>(read_.load(std::memory_order_relaxed))) +
                               " read",
                           0);
            wake.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
        }
    }

    ProgressPanel panel_;
    const std::atomic<std::uint64_t>& read_;
    std::jthread thread_;
};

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
        FileUtils::SameRule rule = same_rule(call.compare);
        const FileUtils::ExcludePatterns excluded(call.exclude);
        if (!excluded.empty()) {
            rule.excluded = &excluded;
        }
        std::atomic<std::uint64_t> read{0};
        std::optional<ContentsTicker> ticker;
        if (rule.reads_contents()) {
            rule.contents_read = &read;
            ticker.emplace(environment, read);
        }
        outcome.identical = same(call, environment.stop, outcome.unseen, rule);
    } catch (const std::exception& error) {
        outcome.error = FileUtils::describe(error);
    }
    if (at_a_root(outcome.unseen, call)) {
        outcome.identical.reset();
        outcome.error = FileUtils::reason(outcome.unseen);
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
        environment.err << "Not compared: " << outcome.unseen.path << " (" << FileUtils::reason(outcome.unseen)
                        << ")\n";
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
