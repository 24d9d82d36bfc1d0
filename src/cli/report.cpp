// SPDX-License-Identifier: Apache-2.0
#include "cli/report.hpp"

#include "cli/peak_memory.hpp"
#include "core/path_text.hpp"
#include "core/size_format.hpp"
#include "words/failure_text.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace Cli {
namespace {

using FileSync::PlannedKind;
using json = nlohmann::ordered_json;

// Turns the results of a mirror, count, check or versions listing into strings, either plain lines
// for a terminal or one JSON object on one line; nothing is written to a stream here.
// PlannedTotals::add gathers the actions of a run one at a time, and planned_totals_text and
// mirror_json read the sums afterwards. Each JSON builder starts from common_fields, adds its own
// keys in the order they are to appear, and ends in dumped, which adds the newline. The plain
// builders share size_text, so sizes read alike in all of them.
std::string size_text(std::uint64_t bytes)
{
    return FileUtils::size_format(static_cast<double>(bytes));
}

// A relative result that climbs out of `right`, such as "../c/y.txt", is dropped and the path is
// returned whole; so is "." (RIGHT itself). Only a path below RIGHT is shortened.
std::string shown_path(const std::string& path, const std::string& right)
{
    try {
        const std::string relative = FileUtils::relative_path(path, right);
        if (relative != "." && relative != ".." && relative.rfind("..", 0) != 0) {
            return relative;
        }
    } catch (const std::invalid_argument&) {
        // on another drive: shown as built
    }
    return path;
}

// Empty text stands for "nothing to tell" in the outcome structures and becomes null, so a reader
// of the JSON tests for null and not for an empty string.
json text_or_null(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// The ordered JSON type keeps keys as inserted, so these three lead the object. The peak memory is
// read at this call, so build the report after the work it describes.
json common_fields(const char* operation, double seconds)
{
    return {{"operation", operation}, {"seconds", seconds}, {"peak_rss_kib", peak_rss_kib()}};
}

// Names on POSIX are bytes: one that is not UTF-8 is written with U+FFFD
// rather than failing the whole report.
std::string dumped(const json& object)
{
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace

void PlannedTotals::add(const FileSync::PlannedAction& action)
{
    switch (action.kind) {
    case PlannedKind::copy:
        ++copy;
        copy_bytes += action.size;
        break;
    case PlannedKind::replace:
        ++replace;
        replace_bytes += action.size;
        break;
    case PlannedKind::create:
        ++create;
        break;
    case PlannedKind::remove:
        ++remove;
        break;
    case PlannedKind::version:
        ++version;
        break;
    case PlannedKind::move:
        ++move;
        break;
    }
}

std::string planned_line(const FileSync::PlannedAction& action, const std::string& right)
{
    const std::string path = shown_path(action.path, right);
    switch (action.kind) {
    case PlannedKind::copy:
        return "copy " + path + " (" + size_text(action.size) + ")";
    case PlannedKind::replace:
        return "replace " + path + " (" + size_text(action.size) + ")";
    case PlannedKind::create:
        return "create " + path + (path.ends_with('/') ? "" : "/");
    case PlannedKind::remove:
        return "delete " + path;
    case PlannedKind::version:
        return "version " + path;
    case PlannedKind::move:
        return "move " + shown_path(action.from, right) + " -> " + path;
    }
    return path;
}

std::string counted_text(std::int64_t number, const char* one, const char* many)
{
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

std::string planned_totals_text(const PlannedTotals& planned, const FileSync::PlannedChange& change,
                                std::string_view compare, std::size_t patterns, std::int64_t excluded)
{
    std::string rule = compare == "size" ? std::string() : "; files compared by size and modification time";
    if (patterns > 0) {
        rule += "; " + counted_text(static_cast<std::int64_t>(patterns), "pattern", "patterns") + " leaving out " +
                counted_text(excluded, "entry", "entries");
    }
    // An entry deleted may be a folder full of files: the judged figures
    // count the files, as the guards do.
    return "dry run, nothing written: " + std::to_string(planned.copy) + " to copy (" +
           size_text(planned.copy_bytes) + "), " + std::to_string(planned.replace) + " to replace (" +
           size_text(planned.replace_bytes) + "), " + counted_text(planned.create, "folder", "folders") + " to create, " +
           std::to_string(planned.remove) + " to delete" +
           (planned.version > 0 ? ", " + std::to_string(planned.version) + " to keep in versions" : std::string()) +
           (planned.move > 0 ? ", " + std::to_string(planned.move) + " to move" : std::string()) +
           "; of the copy's " + std::to_string(change.right_files) + " files, " +
           std::to_string(change.files_deleted) + " deleted and " + std::to_string(change.files_replaced) +
           " replaced; " + size_text(change.bytes_to_write) + " to write, " + size_text(change.bytes_free) +
           " free" + rule + "\n";
}

std::string mirror_text(const FileSync::MirrorResult& result)
{
    return "files copied: " + std::to_string(result.files_copied) + " (" + size_text(result.bytes_copied) +
           ")\nfiles up to date: " + std::to_string(result.files_up_to_date) +
           "\nfolders created: " + std::to_string(result.folders_created) +
           "\nentries deleted: " + std::to_string(result.entries_deleted) +
           (result.entries_moved > 0 ? "\nentries moved: " + std::to_string(result.entries_moved) : std::string()) +
           "\nfiles skipped: " + std::to_string(result.files_skipped) +
           "\nfolders skipped: " + std::to_string(result.folders_skipped) +
           "\ndeletions failed: " + std::to_string(result.deletions_failed) + "\n" +
           (result.entries_versioned > 0 ? "entries kept in versions: " + std::to_string(result.entries_versioned) + "\n"
                                         : std::string()) +
           (result.times_not_kept > 0 ? "times not kept: " + std::to_string(result.times_not_kept) + "\n"
                                      : std::string()) +
           (result.entries_excluded > 0 ? "entries left out by patterns: " + std::to_string(result.entries_excluded) + "\n"
                                        : std::string());
}

std::string count_text(const FileSync::CountResult& count)
{
    // Only exactly 1 takes the singular: "1 entry", but "0 entries" and "2 entries".
    const auto line = [](std::int64_t entries, std::uint64_t bytes, const char* state) {
        return std::to_string(entries) + (entries == 1 ? " entry " : " entries ") + state + " (" +
               size_text(bytes) + ")\n";
    };
    return line(count.match_correct, count.match_correct_size, "present and up to date") +
           line(count.match_incorrect, count.match_incorrect_size, "present but out of date") +
           line(count.non_match, count.non_match_size, "on one side only");
}

// The prefix is cut only at the very start; text without it comes back unchanged, so any failure
// text may be passed in.
std::string refusal_reason(const std::string& failure)
{
    constexpr std::string_view window_prefix = "Not mirrored: ";
    return failure.starts_with(window_prefix) ? failure.substr(window_prefix.size()) : failure;
}

std::string mirror_json(const MirrorOutcome& outcome, double seconds)
{
    const FileSync::MirrorResult& result = outcome.result;
    // A dry run did none of the work it counted: its done counters are 0 and
    // the work it found is under "planned".
    const auto done = [&](auto count) { return outcome.dry_run ? decltype(count){0} : count; };
    json object = common_fields("mirror", seconds);
    object["compare"] = outcome.compare;
    object["files_copied"] = done(result.files_copied);
    object["files_up_to_date"] = result.files_up_to_date;
    object["files_skipped"] = result.files_skipped;
    object["entries_deleted"] = done(result.entries_deleted);
    object["folders_skipped"] = result.folders_skipped;
    object["deletions_failed"] = result.deletions_failed;
    object["entries_versioned"] = done(result.entries_versioned);
    object["entries_moved"] = done(result.entries_moved);
    object["folders_created"] = done(result.folders_created);
    object["bytes_copied"] = done(result.bytes_copied);
    object["times_not_kept"] = result.times_not_kept;
    object["exclude"] = outcome.exclude;
    object["entries_excluded"] = result.entries_excluded;
    object["completed"] = result.completed;
    object["refused"] = result.refused ? text_or_null(refusal_reason(outcome.failure)) : json(nullptr);
    object["failure"] = result.refused || result.completed ? json(nullptr)
                        : outcome.stopped && outcome.failure.empty() ? json("stopped on request")
                                                                     : text_or_null(outcome.failure);
    object["dry_run"] = outcome.dry_run;
    // What the run was judged to change before its first write (all 0 when
    // it ended before that judgement).
    const FileSync::PlannedChange& change = result.planned_change;
    object["planned_change"] = {{"right_files", change.right_files},
                                {"files_deleted", change.files_deleted},
                                {"files_replaced", change.files_replaced},
                                {"bytes_to_write", change.bytes_to_write},
                                {"bytes_free", change.bytes_free},
                                {"versions", change.versions},
                                {"files_moved", change.files_moved}};
    if (outcome.dry_run) {
        const PlannedTotals& planned = outcome.planned;
        object["planned"] = {{"copy", planned.copy},
                             {"replace", planned.replace},
                             {"create", planned.create},
                             {"remove", planned.remove},
                             {"version", planned.version},
                             {"move", planned.move},
                             {"bytes", planned.copy_bytes + planned.replace_bytes}};
    }
    return dumped(object);
}

std::string count_json(const CountOutcome& outcome, double seconds)
{
    const FileSync::CountResult& count = outcome.result;
    json object = common_fields("count", seconds);
    object["compare"] = outcome.compare;
    object["match_correct"] = count.match_correct;
    object["match_incorrect"] = count.match_incorrect;
    object["non_match"] = count.non_match;
    object["match_correct_size"] = count.match_correct_size;
    object["match_incorrect_size"] = count.match_incorrect_size;
    object["non_match_size"] = count.non_match_size;
    object["error"] = text_or_null(!outcome.error.empty() ? outcome.error : outcome.root_missing);
    json unseen = json::array();
    for (const FileUtils::Failure& failure : count.unseen) {
        unseen.push_back({{"path", failure.path}, {"reason", FileUtils::reason(failure)}});
    }
    object["unseen"] = unseen;
    object["unseen_total"] = count.unseen_total;
    return dumped(object);
}

std::string check_json(const CheckOutcome& outcome, double seconds)
{
    json object = common_fields("check", seconds);
    object["compare"] = outcome.compare;
    object["identical"] = outcome.identical ? json(*outcome.identical) : json(nullptr);
    object["error"] = text_or_null(outcome.error);
    object["unseen"] = outcome.unseen
                           ? json{{"path", outcome.unseen.path}, {"reason", FileUtils::reason(outcome.unseen)}}
                           : json(nullptr);
    return dumped(object);
}

std::string versions_text(const VersionsOutcome& outcome)
{
    // The error is not looked at here, so an outcome that failed would read as "no versions kept";
    // run_versions calls this only when the error is empty.
    if (outcome.runs.empty()) {
        return "no versions kept in " + outcome.folder + "\n";
    }
    std::string text;
    for (const VersionRun& run : outcome.runs) {
        text += run.name + "  " + std::to_string(run.entries) + (run.entries == 1 ? " entry  " : " entries  ") +
                size_text(run.bytes) + "\n";
    }
    return text;
}

std::string versions_json(const VersionsOutcome& outcome, double seconds)
{
    json object = common_fields("versions", seconds);
    object["folder"] = outcome.folder;
    // Made an array from the start, so that a folder without runs gives [] and not null.
    json runs = json::array();
    for (const VersionRun& run : outcome.runs) {
        runs.push_back({{"name", run.name}, {"entries", run.entries}, {"bytes", run.bytes}});
    }
    object["runs"] = runs;
    object["error"] = text_or_null(outcome.error);
    return dumped(object);
}

} // namespace Cli
