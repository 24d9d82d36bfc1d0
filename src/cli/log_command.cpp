// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "core/fs_error.hpp"
#include "settings/run_log.hpp"
#include "words/failure_text.hpp"

#include <nlohmann/json.hpp>

#include <ostream>

namespace Cli {
namespace {

// One run in a few lines: when, how it ended, the roots and the figures,
// then what ended it and every entry it left out that the log kept.
std::string run_text(const FileUtils::RunRecord& run)
{
    std::string text = FileUtils::log_time_text(run.started) + "  " + FileUtils::ending_name(run.ending) +
                       (run.dry_run ? " (dry run)" : "") + "  " + run.face + "  " + run.left + " -> " + run.right +
                       "\n  " + std::to_string(run.files_copied) + " copied, " +
                       std::to_string(run.entries_deleted) + " deleted, " + std::to_string(run.files_skipped) +
                       " skipped, " + std::to_string(run.files_up_to_date) + " up to date; ended " +
                       FileUtils::log_time_text(run.ended) + "\n";
    if (!run.failure.empty()) {
        text += "  " + run.failure + "\n";
    }
    for (const FileUtils::RunRecord::LeftOut& entry : run.left_out) {
        text += "  left out: " + entry.path + " (" + entry.why + ")\n";
    }
    if (run.left_out_count > static_cast<std::int64_t>(run.left_out.size())) {
        text += "  ... and " + std::to_string(run.left_out_count - static_cast<std::int64_t>(run.left_out.size())) +
                " more left out\n";
    }
    return text;
}

} // namespace

ExitStatus run_log(const Invocation& call, const Environment& environment)
{
    if (!environment.config) {
        say_error(environment, "no settings folder, so no log of runs");
        return ExitStatus::ended_early;
    }
    const std::string where = FileUtils::run_log_path(*environment.config);
    std::error_code error;
    const std::vector<FileUtils::RunRecord> runs =
        FileUtils::last_runs(*environment.config, static_cast<std::size_t>(call.log_runs), error);
    if (error) {
        say_error(environment, "the log of runs cannot be read: " + FileUtils::describe(error, where));
        return ExitStatus::ended_early;
    }
    if (call.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const FileUtils::RunRecord& run : runs) {
            list.push_back(nlohmann::json::parse(FileUtils::run_line(run)));
        }
        const nlohmann::json object = {{"operation", "log"}, {"log", where}, {"runs", list}};
        environment.out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (runs.empty()) {
        environment.out << "no runs logged in " << where << "\n";
    } else {
        for (const FileUtils::RunRecord& run : runs) {
            environment.out << run_text(run);
        }
    }
    environment.out.flush();
    return ExitStatus::done;
}

} // namespace Cli
