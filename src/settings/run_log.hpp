// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "settings/config_location.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace FileUtils {

// One mirror as the log of runs keeps it: one JSON line per run, appended
// by the face that ran it (the window or the command line) when it ends.
// Plain values, filled in by each face from what its run returned: the
// settings know nothing of the engine.
struct RunRecord {
    // How the run ended.
    enum class Ending { completed, refused, stopped, failed };
    struct LeftOut {
        std::string path;
        std::string why;
    };

    std::string face; // "window" or "cli"
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    std::string left;
    std::string right;
    bool dry_run = false;
    Ending ending = Ending::completed;
    std::string failure; // the refusal or failure that ended it, as the face said it
    std::int64_t files_copied = 0;
    std::int64_t files_up_to_date = 0;
    std::int64_t files_skipped = 0;
    std::int64_t folders_skipped = 0;
    std::int64_t folders_created = 0;
    std::int64_t entries_deleted = 0;
    std::int64_t deletions_failed = 0;
    std::int64_t entries_versioned = 0;
    std::uint64_t bytes_copied = 0;
    // Every entry left out, up to `left_out_kept`; `left_out_count` counts them all.
    std::vector<LeftOut> left_out;
    std::int64_t left_out_count = 0;

    // Keeps one more entry left out (the first `left_out_kept` only).
    void add_left_out(const std::string& path, const std::string& why);
};

// A line stays readable, and a run that left out a million files does not
// write a log of a gigabyte.
inline constexpr std::size_t left_out_kept = 1000;

// The log of runs: runs.jsonl beside the settings file.
std::string run_log_path(const ConfigLocation& where);

// The record as its line of the log (without the line's end).
std::string run_line(const RunRecord& record);
// The record a line holds; false for a line that is not one (a line cut
// short when the system stopped mid-write, a line from a later version).
bool parse_run_line(const std::string& line, RunRecord& record);

// "2027-01-03T17:51:03Z": a time as the log writes it (UTC).
std::string log_time_text(std::chrono::system_clock::time_point time);

// Appends the record to the log, made with its folder when missing, in one
// write, so that two runs ending at once do not mix their lines. The error
// says why it could not be written: a face tells it, and the run stands.
std::error_code append_run(const ConfigLocation& where, const RunRecord& record);

// The last `count` runs of the log, oldest first; lines that are not
// records are passed over. An error where the log is there but unreadable;
// no log at all is no runs.
std::vector<RunRecord> last_runs(const ConfigLocation& where, std::size_t count, std::error_code& error);

const char* ending_name(RunRecord::Ending ending);

} // namespace FileUtils
