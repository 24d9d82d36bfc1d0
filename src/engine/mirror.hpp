// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/fs_error.hpp"
#include "core/worker_pool.hpp"
#include "engine/progress.hpp"
#include "engine/version_store.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace FileSync {

// One write the mirror decided on: made as it is reported, or only reported
// in a dry run. Paths are the right-hand paths as built by joining.
enum class PlannedKind {
    copy,    // a file the right lacks
    replace, // a right-hand file not the same by the rule (or another kind of entry) overwritten
    create,  // a folder the right lacks
    remove,  // a right-hand entry the left does not hold (a folder with its contents)
    version, // a right-hand entry moved into the versions: one to delete, or a replaced file's old copy
    move,    // a right-hand entry the run would delete renamed to `path`, where the left has it (from `from`)
};

struct PlannedAction {
    PlannedKind kind = PlannedKind::copy;
    std::string path;
    std::uint64_t size = 0; // the left file's size for copy and replace; the bytes moved for move
    std::string from = {};  // a move's right-hand path before it
};

// What a run would change on the copy, judged from the plan before its
// first write: facts, no words. Each face writes its own question or refusal.
struct PlannedChange {
    std::int64_t right_files = 0;     // files the right item holds now (the versions left out)
    std::int64_t files_deleted = 0;   // right files the run would delete, those inside deleted folders too
    std::int64_t files_replaced = 0;  // right files the run would replace
    std::uint64_t bytes_to_write = 0; // new files and replacements (a replacement is written while its old copy stands)
    std::uint64_t bytes_free = 0;     // on the copy's drive when judged
    bool versions = false;            // what is deleted or replaced would be kept in the versions
    // Right files the run would move to where the left has them: neither
    // deleted nor written (a move that fails is copied after all).
    std::int64_t files_moved = 0;
    std::optional<std::int64_t> max_delete; // the limit of files deleted or replaced it was held to, if given

    std::int64_t files_changed() const { return files_deleted + files_replaced; }
};

struct MirrorOptions {
    std::function<double()> clock = {};   // wall-clock seconds; a steady clock when empty
    std::stop_token stop = {};            // a stop request ends the run after the files in hand (those copied ahead too)
    // A stop request ends the run at once: the copy in hand stops part way,
    // its temporary file removed and the old copy whole.
    std::stop_token stop_now = {};
    bool dry_run = false;                 // decide everything, write nothing
    // Told of every write as it is decided, in the order of the run.
    std::function<void(const PlannedAction&)> on_action = {};
    // The right item is a root the user named (the command line's RIGHT): a
    // link there is followed. In the window it is an entry of the right root,
    // and a link there is replaced by a real copy like any other.
    bool follow_right_item = false;
    // Where what the run replaces or deletes is kept; off unless a folder is named.
    VersionsOptions versions = {};
    // Told after each entry moved into the versions; a replaced file's old
    // copy is there before its new copy takes its place.
    std::function<void(const std::string& path)> on_versioned = {};
    // Starts the threads that read the right side while the left is listed
    // and that copy small files ahead of the copy pass; a thread the system
    // refuses leaves that work to the copy pass.
    FileUtils::ThreadStarter start_thread = {};
    // Puts what was written to the copy's file system on its device; by
    // default the file system is flushed (syncfs). Tests hand in one that
    // fails, as a drive that turned read-only or was pulled does.
    std::function<std::error_code(const FileUtils::Folder& copy)> put_on_device = {};

    // The mass-change guard: a run that would delete or replace more than
    // `mass_share` of the right item's files, and at least `mass_least` of
    // them, asks `confirm_mass_change` first (true: go on); with no one to
    // ask it is refused (RunErrc::mass_change_refused). A source drive that
    // shows up empty, or files rewritten by ransomware, look like that.
    bool mass_guard = true;
    double mass_share = 0.5;
    std::int64_t mass_least = 50;
    // An absolute limit of files deleted or replaced (the command line's
    // --max-delete N): a run that would change more is refused without a
    // question, one within it is not asked about.
    std::optional<std::int64_t> max_delete = {};
    // Called on the mirror's thread, before anything is written.
    std::function<bool(const PlannedChange&)> confirm_mass_change = {};
    // A run whose new and replacing copies cannot fit in the copy drive's
    // free space is refused before its first write (RunErrc::not_enough_space).
    bool check_space = true;
    // What makes a right-hand file the copy of a left one (sizes alone by
    // default); a file that is not is replaced.
    // What the user leaves out (`rule.excluded`): a left entry it names is
    // not copied, a right-hand one neither deleted nor versioned, also
    // inside a right-hand folder the left lacks, which then stays with what
    // it holds of them.
    FileUtils::SameRule rule = {};
    // What the run would delete on the copy that the left holds elsewhere
    // (a folder renamed or moved, a large file moved) is renamed there on
    // the copy instead of written again; off, it is copied and deleted.
    bool moves = true;
};

struct MirrorResult {
    std::int64_t files_copied = 0;    // in a dry run: files that would be copied or replaced
    std::int64_t files_up_to_date = 0;
    std::int64_t files_skipped = 0;   // left entries that could not be read or copied
    std::int64_t folders_skipped = 0; // left folders that could not be listed: nothing below them was deleted
    std::int64_t folders_created = 0;
    std::int64_t entries_deleted = 0; // in a dry run: entries that would be deleted
    std::int64_t deletions_failed = 0; // right-hand entries that could not be deleted (or moved into the versions)
    std::int64_t entries_versioned = 0; // moved into the versions in place of a deletion, or replaced (dry run: would be)
    std::int64_t entries_moved = 0;     // right-hand entries renamed to where the left has them (dry run: would be)
    std::string versions_run;           // the run folder those entries went into; empty when none was made
    std::uint64_t bytes_copied = 0;
    // Files copied whose modification time the copy's drive refused: with
    // the rule by time each is reported, as the next run copies it again.
    std::int64_t times_not_kept = 0;
    // Entries the user's patterns left out, on either side, apart from
    // failures: a left entry not copied, a right-hand one kept as it is
    // (one the left holds too counts once; nothing below a folder left out
    // is looked at).
    std::int64_t entries_excluded = 0;
    bool completed = false; // false when a refusal, a failure or a stop request ended the run early
    bool refused = false;   // nothing was written: the roots are nested, or a root is not usable
    bool created_copy_folder = false; // the copy folder the user named was missing and was made (or would be)
    PlannedChange planned_change; // what the run was judged to change before its first write
    FileUtils::Failure failure; // the refusal or failure that ended the run
    FileUtils::Failure last_left_out; // the last entry left out, if any
};

// Mirrors the left item onto the right: copies what is missing or differs in
// size, creates missing folders, then deletes what the left does not have.
// A right-hand entry is deleted only when its absence on the left is known
// (the left folder could be listed and the name is not found there), and a
// link is deleted as itself. Tells `progress` what happens as it goes; what
// follows the run (a new look at the lists) is the caller's.
MirrorResult sync_directories(const std::string& dir1, const std::string& dir2, MirrorProgress& progress,
                              const MirrorOptions& options = {});

} // namespace FileSync
