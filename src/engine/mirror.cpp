// SPDX-License-Identifier: Apache-2.0
#include "engine/mirror.hpp"

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "engine/change_judge.hpp"
#include "engine/copy_drive.hpp"
#include "engine/copy_pass.hpp"
#include "engine/delete_pass.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/mirror_tally.hpp"
#include "engine/move_match.hpp"
#include "engine/nested_roots.hpp"
#include "engine/right_reader.hpp"
#include "engine/right_side.hpp"
#include "engine/run_guards.hpp"
#include "engine/run_versions.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;
using FileUtils::RunErrc;
using FileUtils::failure_at;
using Written = MirrorRun::Written;

// A run from start to end: the refusals, the right item, then the copy pass
// and the delete pass over the listed left tree (or one file's step), and
// the copy put on the device.
class Mirror {
public:
    Mirror(const std::string& dir1, const std::string& dir2, MirrorProgress& progress, const MirrorOptions& options)
        : run_(dir1, dir2, progress, options)
    {
    }

    MirrorResult run()
    {
        std::error_code error;
        Folder left_item = Folder::open(run_.dir1, true, error);
        if (!left_item && error != std::errc::not_a_directory) {
            run_.end(failure_at(run_.dir1, error), Written::nothing);
            return run_.result;
        }
        // A file LEFT is judged by identity too: a file inside the copy
        // folder would be deleted with the rest of that folder.
        if (const Nesting nesting = nesting_of(run_.dir1, run_.dir2, run_.options.follow_right_item);
            nesting != Nesting::apart) {
            run_.end(nesting_failure(nesting, run_.dir1, run_.dir2), Written::nothing);
            return run_.result;
        }
        if (!versions_.open()) {
            return run_.result;
        }
        if (!left_item) {
            mirror_single_file();
        } else {
            mirror_tree(left_item);
        }
        if (run_.ended()) {
            right_side_.commit();
        }
        if (run_.over()) {
            return run_.result; // a stop ends it quietly
        }
        if (guards_.copy_unchanged()) {
            run_.result.completed = true;
        }
        return run_.result;
    }

private:
    void mirror_single_file()
    {
        const std::string& dir1 = run_.dir1;
        const std::string& dir2 = run_.dir2;
        const FileUtils::ParentAndName left_at = FileUtils::parent_and_name(dir1);
        const FileUtils::ParentAndName right_at = FileUtils::parent_and_name(dir2);
        std::error_code error;
        const Folder left = Folder::open(left_at.parent, true, error);
        if (!left) {
            run_.end(failure_at(dir1, error));
            return;
        }
        const Folder right = run_.open_copy_root(right_at.parent,
                                                 run_.options.follow_right_item ? dir2 : right_at.parent);
        if (!right) {
            return;
        }
        const EntryStat answer = left.stat(left_at.name, true);
        const LeftEntry entry{left_at.name, answer.size, answer.kind, false, held_time(answer.mtime)};
        const std::error_code why = answer.kind == EntryKind::missing && !answer.error
                                        ? std::make_error_code(std::errc::no_such_file_or_directory)
                                        : answer.error;
        const EntryStat target = right.stat(right_at.name, false);
        if (run_.options.follow_right_item && (FileUtils::ends_with_separator(dir2) ||
                                               target.kind == EntryKind::folder ||
                                               (target.kind == EntryKind::link &&
                                                right.stat(right_at.name, true).kind == EntryKind::folder))) {
            // A folder the user named is never traded for a file.
            run_.end(failure_at(dir1, RunErrc::file_onto_folder, dir2), Written::nothing);
            return;
        }
        if (!lock(right)) {
            return;
        }
        PlannedChange change;
        change.versions = versions_.on();
        if (target.kind == EntryKind::file) {
            change.right_files = 1;
        }
        if (entry.kind == EntryKind::file && !run_.options.rule.same_file(entry.stat(), target)) {
            change.bytes_to_write = entry.size;
            change.files_replaced = target.kind == EntryKind::file ? 1 : 0;
            change.files_deleted = target.kind == EntryKind::link || target.kind == EntryKind::other ? 1 : 0;
        }
        if (!weigh(change, free_bytes(right))) {
            return;
        }
        guards_.set_copy(right.identity(), right_at.parent);
        right_side_.mirror_single_file();
        copy_pass_.file_step(entry, why, left, &right, target, dir1, dir2, right_at.name);
        right_side_.commit();
        if (!run_.over()) {
            right_side_.put_on_device(right);
        }
    }

    void mirror_tree(const Folder& left_item)
    {
        run_.progress.measuring();
        // Locked before the right side is read: what is read while another
        // run writes would be judged wrong.
        copy_as_is_ = open_right_item_as_is(run_.dir2, run_.options.follow_right_item);
        if (copy_as_is_ && !lock(copy_as_is_)) {
            return;
        }
        guards_.left_identity = left_item.identity();
        LeftFolder tree;
        LeftTotals totals;
        guards_.bounds.copy = copy_identities();
        guards_.bounds.excluded = run_.options.rule.excluded;
        // The right side is read while the left is listed.
        RightReader reader(run_.dir2, run_.options.follow_right_item, versions_, run_.options.stop,
                           run_.options.rule, run_.options.start_thread);
        const bool listed = list_left_tree(
            left_item, tree, totals, guards_.bounds, run_.options.stop,
            [&reader](LeftFolder& folder, const LeftFolder* parent, std::string_view name) {
                reader.listed(folder, parent, name);
            });
        reader.finish();
        if (!listed) {
            run_.stop_requested(); // the stop holds for the rest of the run
            return;
        }
        if (!tree.listed) {
            // Nothing of the left item is known (its listing failed, at once
            // or part way): nothing of the right item may be judged an extra.
            run_.end(failure_at(run_.dir1, tree.error), Written::nothing);
            return;
        }
        if (versions_.inside(guards_.bounds)) {
            run_.end(failure_at(run_.options.versions.folder, RunErrc::versions_inside_source, run_.dir1),
                     Written::nothing);
            return;
        }
        if (!judge(tree)) {
            return;
        }
        tally_.plan(totals.bytes, totals.files);
        run_.result.entries_excluded += totals.excluded;
        run_.progress.transferring(tally_.figures());

        bool existed = true;
        Folder right_item = open_right_item(existed);
        if (run_.ended()) {
            return;
        }
        // A copy folder this run made is locked once made; one swapped for
        // another since the judgement is locked anew.
        if (right_item && !lock(right_item, existed ? Written::nothing : Written::something)) {
            return;
        }
        const std::string right_top = FileUtils::join_path(run_.dir2, ".");
        if (right_item) {
            guards_.set_copy(right_item.identity(), run_.dir2);
            if (guards_.bounds.listed.contains(right_item.identity())) {
                run_.end(nesting_failure(Nesting::same, run_.dir1, run_.dir2), Written::nothing);
                return;
            }
        }
        copy_pass_.mark_level(tree);
        copy_pass_.moves().plan(std::move(moves_), left_item, right_item ? &right_item : nullptr);
        right_side_.copy_ahead_with(run_.options.start_thread);
        const std::string item_relative;
        copy_pass_.copy_folder(tree, FolderPair{left_item, right_item ? &right_item : nullptr, run_.dir1, right_top,
                                                run_.dir2, existed, item_relative});
        right_side_.commit();
        if (right_item && !run_.over() && guards_.copy_unchanged()) {
            delete_extras(run_, guards_, right_side_, tree, left_item, right_item);
        }
        if (run_.over()) {
            return;
        }
        right_side_.drain(); // the run ends with the right drive's space given back
        if (right_item) {
            right_side_.put_on_device(right_item);
        }
    }

    // Before the first write, the copy locked: what the run would change on
    // it weighed. False when the run ends here.
    bool judge(LeftFolder& tree)
    {
        const Folder& item = copy_as_is_;
        PlannedChange change = judge_change(tree, item ? &item : nullptr, versions_, run_.options.stop, run_.options.rule);
        if (run_.stop_requested()) {
            return false;
        }
        change.versions = versions_.on();
        if (item && run_.options.moves) {
            moves_ = find_moves(tree, MoveSearch{&item, run_.dir2, &versions_, &guards_.bounds, run_.options.rule,
                                                 run_.options.stop});
            if (run_.stop_requested()) {
                return false;
            }
            // What is moved is neither deleted nor written.
            change.files_moved = moves_.files();
            change.files_deleted = std::max<std::int64_t>(0, change.files_deleted - moves_.files());
            change.bytes_to_write -= std::min(change.bytes_to_write, moves_.bytes());
        }
        if (item) {
            return weigh(change, free_bytes(item));
        }
        // The run makes the copy folder: the room is that of the folder it goes in.
        std::error_code error;
        const Folder holder = Folder::open(FileUtils::parent_and_name(run_.dir2).parent, true, error);
        return weigh(change, holder ? free_bytes(holder) : std::nullopt);
    }

    // Holds the copy's lock; a copy another run holds refuses this one.
    bool lock(const Folder& copy, Written written = Written::nothing)
    {
        if (lock_.take(copy) != CopyLock::Outcome::in_use) {
            return true;
        }
        run_.end(failure_at(run_.dir2, RunErrc::copy_in_use), written);
        return false;
    }

    // The judged change against the free space and the mass-change guard.
    bool weigh(PlannedChange change, const std::optional<std::uint64_t>& free)
    {
        const MirrorOptions& options = run_.options;
        change.bytes_free = free.value_or(0);
        change.max_delete = options.max_delete;
        run_.result.planned_change = change;
        // Deletions come after the copies: the room they make is no room for them.
        if (options.check_space && free && change.bytes_to_write > *free) {
            // The figures the refusal names are the judged change's.
            run_.end(failure_at(run_.dir2, RunErrc::not_enough_space), Written::nothing);
            return false;
        }
        const std::int64_t changed = change.files_changed();
        bool refused = false;
        if (options.max_delete) {
            refused = changed > *options.max_delete;
        } else if (options.mass_guard && changed >= options.mass_least &&
                   static_cast<double>(changed) > options.mass_share * static_cast<double>(change.right_files)) {
            refused = !options.confirm_mass_change || !options.confirm_mass_change(change);
        }
        if (refused) {
            run_.end(failure_at(run_.dir2, RunErrc::mass_change_refused), Written::nothing);
        }
        return !refused;
    }

    // The right item, a real folder of the right root: made when missing,
    // and a link or a file in its place deleted as itself first. The folder
    // that holds it must be there: a copy drive that is not plugged in is
    // reported, never replaced by folders made on another disk. Empty in a
    // dry run where it would be made, and when the run ended here.
    Folder open_right_item(bool& existed)
    {
        const std::string& dir2 = run_.dir2;
        const FileUtils::ParentAndName at = FileUtils::parent_and_name(dir2);
        std::error_code error;
        const bool own_entry =
            !run_.options.follow_right_item && !at.name.empty() && at.name != "." && at.name != "..";
        if (!own_entry) {
            Folder item = Folder::open(dir2, true, error);
            if (item || error != std::errc::no_such_file_or_directory || at.name.empty()) {
                if (!item) {
                    run_.end(failure_at(dir2, error), Written::nothing);
                }
                return item;
            }
            // RIGHT is missing: made only inside a folder that is there.
            const Folder parent = run_.open_copy_root(at.parent, dir2);
            if (!parent) {
                return {};
            }
            if (parent.stat(at.name, false).kind == EntryKind::link) {
                run_.end(failure_at(dir2, RunErrc::link_to_missing_folder), Written::nothing);
                return {};
            }
            existed = false;
            if (!right_side_.make_folder(&parent, at.name, dir2)) {
                run_.end(run_.result.last_left_out);
                return {};
            }
            run_.result.created_copy_folder = true;
            if (!right_side_.writes()) {
                return {};
            }
            item = parent.open_child(at.name, false, dir2, error);
            if (!item) {
                run_.end(failure_at(dir2, error));
            }
            return item;
        }
        const Folder root = run_.open_copy_root(at.parent, at.parent);
        if (!root) {
            return {};
        }
        const EntryStat there = root.stat(at.name, false);
        if (there.kind == EntryKind::missing && there.error) {
            run_.end(failure_at(dir2, there.error));
            return {};
        }
        if (there.kind == EntryKind::folder && guards_.bounds.listed.contains(there.id)) {
            run_.end(nesting_failure(Nesting::same, run_.dir1, dir2), Written::nothing);
            return {};
        }
        if (there.kind != EntryKind::folder) {
            existed = false;
            if (there.kind != EntryKind::missing && !right_side_.remove(&root, at.name, false, dir2)) {
                run_.end(run_.result.last_left_out);
                return {};
            }
            if (!right_side_.make_folder(&root, at.name, dir2)) {
                run_.end(run_.result.last_left_out);
                return {};
            }
            if (!right_side_.writes()) {
                return {};
            }
        }
        Folder item = root.open_child(at.name, false, dir2, error);
        if (!item) {
            run_.end(failure_at(dir2, error));
        }
        return item;
    }

    // The copy's folders as they are before anything is written: the left
    // listing leaves out a left folder that is one of them.
    std::vector<FileUtils::Identity> copy_identities() const
    {
        std::vector<FileUtils::Identity> ids;
        const FileUtils::ParentAndName at = FileUtils::parent_and_name(run_.dir2);
        const FileUtils::Identity item = FileUtils::identity_of(run_.dir2);
        if (item.known) {
            ids.push_back(item);
        }
        if (!run_.options.follow_right_item || !item.known) {
            if (const FileUtils::Identity root = FileUtils::identity_of(at.parent); root.known) {
                ids.push_back(root);
            }
        }
        return ids;
    }

    MirrorRun run_;
    CopyLock lock_;     // held to the end of the run
    Folder copy_as_is_; // the right item as it stood when the run began, if a folder
    MovePlan moves_;    // found before the first write, handed to the copy pass
    RunGuards guards_{run_};
    RunVersions versions_{run_}; // before right_side_, whose last commit may still move old copies into it
    MirrorTally tally_;
    RightSide right_side_{run_, guards_, versions_, tally_};
    CopyPass copy_pass_{run_, guards_, versions_, right_side_, tally_};
};

} // namespace

MirrorResult sync_directories(const std::string& dir1, const std::string& dir2, MirrorProgress& progress,
                              const MirrorOptions& options)
{
    return Mirror(dir1, dir2, progress, options).run();
}

} // namespace FileSync
