// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "core/exclude_patterns.hpp"
#include "core/folder.hpp"
#include "core/path_text.hpp"
#include "core/tree_walk.hpp"
#include "engine/mirror.hpp"
#include "settings/run_log.hpp"
#include "words/failure_text.hpp"

#include <atomic>
#include <chrono>
#include <ostream>
#include <stdexcept>

namespace Cli {
namespace {

// The mirror tells its file total once it has listed LEFT (transferring);
// before it starts, on a terminal, a quick listing of LEFT of this command's
// own shows the count growing ("listing LEFT: n files"), a second walk of
// LEFT. Off a terminal nobody would see it, so it is not paid for.
void announce_file_total(const std::string& left, ProgressPanel& panel, const std::stop_token& stop,
                         const FileUtils::ExcludePatterns* excluded)
{
    std::int64_t files = 0;
    FileUtils::WalkOptions options;
    options.excluded = excluded; // what the run leaves out is not in its total
    FileUtils::walk_tree(left, [&](const FileUtils::WalkFolder& folder) {
        files += static_cast<std::int64_t>(folder.listing.files.size());
        panel.listing("listing LEFT: " + counted_text(files, "file", "files"), files);
        return !stop.stop_requested();
    }, options);
}

// A folder is mirrored into a folder only. The engine refuses a file there
// as well, but in the system's words ("Not a directory"); this says what
// was expected, naming the file that stands where a folder must be: RIGHT
// itself, or the nearest folder above it that is there. Empty when RIGHT
// is, or can be made, a folder.
std::string right_not_a_folder(const std::string& left, const std::string& right)
{
    if (FileUtils::stat_path(left, true).kind != FileUtils::EntryKind::folder) {
        return {};
    }
    for (std::string at = right; !at.empty();) {
        const FileUtils::EntryKind kind = FileUtils::stat_path(at, true).kind;
        if (kind == FileUtils::EntryKind::folder) {
            return {};
        }
        if (kind != FileUtils::EntryKind::missing) {
            return at == right ? "RIGHT must be a folder: " + right + " is a file"
                               : "RIGHT must be a folder: " + at + " is a file, so " + right + " cannot be made";
        }
        const FileUtils::ParentAndName parent = FileUtils::parent_and_name(at);
        if (parent.name.empty() || parent.parent == at) {
            break;
        }
        at = parent.parent;
    }
    return {};
}

// The copy folder is said to be made once it is: at the first step the run
// takes after making it (the engine announces each step before it takes
// it), or at the end when nothing followed.
class CopyFolderNotice {
public:
    CopyFolderNotice(const Invocation& call, const Environment& environment, ProgressPanel& panel)
        : call_(call), environment_(environment), panel_(panel)
    {
    }

    void before(const FileSync::PlannedAction& action)
    {
        if (pending_.exchange(false)) {
            say();
        }
        if (action.kind == FileSync::PlannedKind::create && !call_.dry_run && !call_.quiet &&
            is_right(action.path)) {
            pending_ = true;
        }
    }

    void after(const FileSync::MirrorResult& result)
    {
        if (pending_.exchange(false) && result.created_copy_folder) {
            say();
        }
    }

private:
    bool is_right(const std::string& path) const
    {
        try {
            return FileUtils::relative_path(path, call_.right) == ".";
        } catch (const std::invalid_argument&) {
            return false; // on another drive than RIGHT
        }
    }

    void say() { panel_.print(environment_.err, "Created the copy folder " + call_.right + "\n"); }

    const Invocation& call_;
    const Environment& environment_;
    ProgressPanel& panel_;
    std::atomic<bool> pending_{false};
};

MirrorOutcome mirror(const Invocation& call, const Environment& environment, ProgressPanel& panel)
{
    MirrorOutcome outcome;
    outcome.dry_run = call.dry_run;
    outcome.compare = comparison_name(call.compare);
    const FileUtils::ExcludePatterns excluded(call.exclude);
    for (const std::string& line : call.exclude) {
        if (!FileUtils::ExcludePatterns({line}).empty()) {
            outcome.exclude.push_back(line); // as given, less blank lines and comments
        }
    }
    for (const std::string& problem : {left_problem(call.left), right_not_a_folder(call.left, call.right)}) {
        if (!problem.empty()) {
            outcome.result.refused = true;
            outcome.failure = problem;
            return outcome;
        }
    }
    if (panel.draws() && FileUtils::stat_path(call.left, true).kind == FileUtils::EntryKind::folder) {
        announce_file_total(call.left, panel, environment.stop, &excluded);
    }
    const bool list_actions = call.dry_run && !call.json;
    FileSync::MirrorOptions options;
    options.stop = environment.stop;
    options.stop_now = environment.stop_now;
    options.dry_run = call.dry_run;
    options.follow_right_item = true;
    options.rule = same_rule(call.compare);
    if (!excluded.empty()) {
        options.rule.excluded = &excluded;
    }
    // Kept under their paths below RIGHT; the engine refuses a folder off RIGHT's drive.
    options.versions.folder = call.versions;
    options.versions.keep_days = call.keep_days;
    CopyFolderNotice copy_folder(call, environment, panel);
    options.mass_guard = call.mass_guard;
    options.max_delete = call.max_delete;
    options.moves = call.moves;
    options.on_action = [&](const FileSync::PlannedAction& action) {
        copy_folder.before(action);
        outcome.planned.add(action);
        if (list_actions) {
            panel.print(environment.out, planned_line(action, call.right) + "\n");
        }
    };
    outcome.result = FileSync::sync_directories(call.left, call.right, panel, options);
    if (outcome.result.failure) {
        outcome.failure = FileSync::describe(outcome.result);
    }
    if (outcome.result.failure.error == make_error_code(FileUtils::RunErrc::mass_change_refused)) {
        // Nobody to ask here: the line says how to allow it.
        const FileSync::PlannedChange& change = outcome.result.planned_change;
        outcome.failure += "; to allow it, name the most files it may delete or replace with --max-delete N (" +
                           std::to_string(change.files_changed()) + " here), or turn the guard off for this run " +
                           "with --no-mass-guard";
    }
    copy_folder.after(outcome.result);
    outcome.stopped = !outcome.result.completed &&
                      (environment.stop.stop_requested() || environment.stop_now.stop_requested());
    return outcome;
}

// How the log of runs keeps this one.
FileUtils::RunRecord record_of(const Invocation& call, const MirrorOutcome& outcome)
{
    const FileSync::MirrorResult& result = outcome.result;
    FileUtils::RunRecord record;
    record.face = "cli";
    record.left = call.left;
    record.right = call.right;
    record.dry_run = call.dry_run;
    record.ending = result.refused     ? FileUtils::RunRecord::Ending::refused
                    : result.completed ? FileUtils::RunRecord::Ending::completed
                    : outcome.stopped  ? FileUtils::RunRecord::Ending::stopped
                                       : FileUtils::RunRecord::Ending::failed;
    record.failure = outcome.failure;
    const auto done = [&](auto count) { return call.dry_run ? decltype(count){0} : count; };
    record.files_copied = done(result.files_copied);
    record.files_up_to_date = result.files_up_to_date;
    record.files_skipped = result.files_skipped;
    record.folders_skipped = result.folders_skipped;
    record.folders_created = done(result.folders_created);
    record.entries_deleted = done(result.entries_deleted);
    record.deletions_failed = result.deletions_failed;
    record.entries_versioned = done(result.entries_versioned);
    record.bytes_copied = done(result.bytes_copied);
    return record;
}

// Says nothing for a completed run. A refusal is tested first, because a bad LEFT sets refused and
// no other field of the result.
void report_ending(const MirrorOutcome& outcome, const Environment& environment)
{
    const FileSync::MirrorResult& result = outcome.result;
    if (result.refused) {
        say_error(environment, "refused: " + refusal_reason(outcome.failure));
    } else if (!result.completed) {
        const char* where = environment.stop_now.stop_requested()
                                ? " at once (a file in hand not copied, its earlier copy kept)"
                                : " after the file in hand";
        // A stop takes precedence over a failure text, which may only be a result of the stop.
        say_error(environment, outcome.failure.empty() || outcome.stopped ? std::string(stopped_text) + where
                                                                          : "ended early: " + outcome.failure);
    }
}

} // namespace

ExitStatus run_mirror(const Invocation& call, const Environment& environment)
{
    const Stopwatch stopwatch;
    const auto started = std::chrono::system_clock::now();
    ProgressPanel::Settings settings = panel_settings(environment, !call.quiet, ProgressPanel::Mode::mirror);
    // The window's action line gives the reason; here it goes on the line.
    ProgressPanel* shown_on = nullptr;
    FileUtils::RunRecord left_out; // what the log keeps of them
    settings.on_left_out = [&](const FileUtils::Failure& failure) {
        const std::string why = FileUtils::reason(failure);
        left_out.add_left_out(failure.path, why);
        shown_on->print(environment.err, "Skipped: " + failure.path + " (" + why + ")\n");
    };
    ProgressPanel panel(std::move(settings));
    shown_on = &panel;
    const MirrorOutcome outcome = mirror(call, environment, panel);
    panel.finish();
    report_ending(outcome, environment);
    if (environment.config) {
        FileUtils::RunRecord record = record_of(call, outcome);
        record.started = started;
        record.ended = std::chrono::system_clock::now();
        record.left_out = std::move(left_out.left_out);
        record.left_out_count = left_out.left_out_count;
        if (const std::error_code error = FileUtils::append_run(*environment.config, record)) {
            say_error(environment, "the log of runs could not be written: " +
                                       FileUtils::describe(error, FileUtils::run_log_path(*environment.config)));
        }
    }

    const FileSync::MirrorResult& result = outcome.result;
    if (call.json) {
        environment.out << mirror_json(outcome, stopwatch.seconds());
    } else if (call.dry_run && !result.refused) {
        environment.out << planned_totals_text(outcome.planned, result.planned_change, outcome.compare,
                                               outcome.exclude.size(), result.entries_excluded);
    } else if (!call.quiet && !result.refused) {
        environment.out << mirror_text(result);
    }
    environment.out.flush();

    if (result.refused || !result.completed) {
        return ExitStatus::ended_early;
    }
    const std::int64_t shortfalls =
        result.files_skipped + result.folders_skipped + result.deletions_failed + result.times_not_kept;
    return shortfalls > 0 ? ExitStatus::skipped : ExitStatus::done;
}

} // namespace Cli
