// SPDX-License-Identifier: Apache-2.0
#include "engine/mirror.hpp"

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/file_copy.hpp"
#include "engine/left_tree.hpp"
#include "engine/nested_roots.hpp"
#include "engine/replacement_batch.hpp"
#include "engine/right_removal.hpp"
#include "engine/storage_release.hpp"
#include "engine/version_store.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

using FileUtils::Failure;
using FileUtils::RunErrc;
using FileUtils::failure_at;

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ends the run: the right item itself cannot be had. `refused`: nothing has
// been written yet.
struct RunFailure {
    Failure failure;
    bool refused = false;
};

// A versions folder on the right: the entry `name` of the folder `parent`.
// The copy pass and the delete pass never see it.
struct LeftOut {
    FileUtils::Identity parent;
    std::string name;
};

// One open folder of each side, with the paths shown for them. The right
// folder is absent in a dry run where it would have been created.
struct FolderPair {
    const Folder& left;
    const Folder* right;
    const std::string& left_path;
    const std::string& right_path; // what its entries' paths are joined to
    const std::string& right_base; // what its subfolders' paths are joined to
    bool right_existed;            // it was there before this run
};

class Mirror {
public:
    Mirror(const std::string& dir1, const std::string& dir2, MirrorProgress& progress, const MirrorOptions& options)
        : dir1_(dir1),
          dir2_(dir2),
          progress_(progress),
          options_(options),
          clock_(options.clock ? options.clock : steady_seconds)
    {
    }

    MirrorResult run()
    {
        try {
            std::error_code error;
            Folder left_item = Folder::open(dir1_, true, error);
            if (!left_item && error != std::errc::not_a_directory) {
                refuse(failure_at(dir1_, error));
                return result_;
            }
            // A file LEFT is judged by identity too: a file inside the copy
            // folder would be deleted with the rest of that folder.
            if (const Nesting nesting = nesting_of(dir1_, dir2_, options_.follow_right_item);
                nesting != Nesting::apart) {
                refuse(nesting_failure(nesting, dir1_, dir2_));
                return result_;
            }
            prepare_versions();
            if (!left_item) {
                mirror_single_file();
            } else {
                mirror_tree(left_item);
            }
            if (stopped_) {
                return result_; // quietly
            }
            check_copy_unchanged();
            result_.completed = true;
        } catch (const RunFailure& failure) {
            commit_replacements();
            if (failure.refused) {
                refuse(failure.failure);
                return result_;
            }
            result_.failure = failure.failure;
        }
        return result_;
    }

private:
    // Once asked for, a stop holds: every pass returns at its next check.
    bool stop_requested()
    {
        stopped_ = stopped_ || options_.stop.stop_requested() || options_.stop_now.stop_requested();
        return stopped_;
    }

    void refuse(const Failure& failure)
    {
        result_.refused = true;
        result_.failure = failure;
    }

    void announce(PlannedKind kind, const std::string& path, std::uint64_t size = 0)
    {
        if (options_.on_action) {
            options_.on_action(PlannedAction{kind, path, size});
        }
    }

    // Something the run leaves out, told as it happens.
    void report(const Failure& failure)
    {
        result_.last_left_out = failure;
        progress_.left_out(failure);
    }

    // `path` left out for `error`, which concerns `described` (the path by default).
    void report(const std::string& path, const std::error_code& error, const std::string& described = {})
    {
        report(Failure{path, error, FileUtils::describe(error, described.empty() ? path : described)});
    }

    // ---- versions --------------------------------------------------------

    // The right root's own versions folder is never mirrored, kept or not;
    // with versions on, the store is opened (not made) and its old runs go.
    void prepare_versions()
    {
        const FileUtils::ParentAndName item = FileUtils::parent_and_name(dir2_);
        const std::string& root = options_.follow_right_item ? dir2_ : item.parent;
        std::error_code error;
        if (const Folder root_folder = Folder::open(root, true, error)) {
            left_out_.push_back({root_folder.identity(), std::string(versions_folder_name)});
        }
        if (options_.versions.on()) {
            // The window's item may be a link to elsewhere: its root is the
            // copy. A copy that cannot be opened is refused here, as it
            // would be below: never a run that deletes for want of a store.
            Folder copy;
            if (options_.follow_right_item) {
                copy = Folder::open(dir2_, true, error);
            }
            if (!copy) {
                copy = open_copy_root(item.parent, options_.follow_right_item ? dir2_ : item.parent);
            }
            store_.emplace(options_.versions, std::chrono::system_clock::now());
            if (const Failure problem = store_->open(copy)) {
                throw RunFailure{problem, true};
            }
            left_out_.push_back({store_->holder().identity(), store_->name()});
            batch_.set_aside_with([this](const Folder& folder, const std::string& target, const std::string& source,
                                         const std::string& destination, std::uint64_t) {
                return set_aside(folder, target, source, destination);
            });
        }
        const FileUtils::Identity item_id = FileUtils::identity_of(dir2_);
        const FileUtils::Identity parent_id = FileUtils::identity_of(item.parent);
        for (const LeftOut& out : left_out_) {
            if ((parent_id.known && parent_id == out.parent && item.name == out.name) ||
                (store_ && item_id.known && item_id == store_->identity())) {
                throw RunFailure{failure_at(dir2_, RunErrc::versions_is_copy), true};
            }
        }
        if (store_ && !options_.dry_run) {
            store_->remove_old_runs(std::chrono::system_clock::now(), [this](const Failure& failure) {
                report(failure);
                ++result_.deletions_failed;
            });
        }
    }

    // A replaced file's old copy, moved into the versions once its new copy
    // is on the device and just before that takes its place.
    bool set_aside(const Folder& folder, const std::string& target, const std::string& source,
                   const std::string& destination)
    {
        if (const Failure problem = store_->move(folder, target, false, relative_of(destination))) {
            report(FileUtils::failure_because(source, RunErrc::old_copy_not_kept, problem, destination));
            return false;
        }
        versioned(destination);
        return true;
    }

    // An entry's path below what a run folder mirrors, from its path as
    // shown: the right item's own path, then the names below it.
    std::vector<std::string> relative_of(const std::string& path) const
    {
        std::vector<std::string> parts = options_.versions.prefix;
        std::string_view tail = path;
        if (tail.starts_with(dir2_)) {
            tail.remove_prefix(dir2_.size());
        }
        const auto separator = [](char c) {
            return c == '/' || (FileUtils::native_style == FileUtils::PathStyle::windows && c == '\\');
        };
        while (!tail.empty()) {
            std::size_t end = 0;
            while (end < tail.size() && !separator(tail[end])) {
                ++end;
            }
            if (const std::string_view part = tail.substr(0, end); !part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            tail.remove_prefix(std::min(end + 1, tail.size()));
        }
        if (parts.empty()) {
            parts.push_back(FileUtils::parent_and_name(dir2_).name); // RIGHT itself, a file
        }
        return parts;
    }

    // The names of the versions folders inside this right folder (most often none).
    std::vector<std::string_view> left_out_in(const Folder* right) const
    {
        std::vector<std::string_view> names;
        if (right != nullptr) {
            for (const LeftOut& out : left_out_) {
                if (out.parent == right->identity()) {
                    names.push_back(out.name);
                }
            }
        }
        return names;
    }

    // ---- the single-file item ------------------------------------------

    void mirror_single_file()
    {
        const FileUtils::ParentAndName left_at = FileUtils::parent_and_name(dir1_);
        const FileUtils::ParentAndName right_at = FileUtils::parent_and_name(dir2_);
        std::error_code error;
        const Folder left = Folder::open(left_at.parent, true, error);
        if (!left) {
            throw RunFailure{failure_at(dir1_, error)};
        }
        const Folder right = open_copy_root(right_at.parent, options_.follow_right_item ? dir2_ : right_at.parent);
        const EntryStat answer = left.stat(left_at.name, true);
        const LeftEntry entry{left_at.name, answer.size, answer.kind, false};
        const std::error_code why = answer.kind == EntryKind::missing && !answer.error
                                        ? std::make_error_code(std::errc::no_such_file_or_directory)
                                        : answer.error;
        const EntryStat target = right.stat(right_at.name, false);
        if (options_.follow_right_item && (FileUtils::ends_with_separator(dir2_) ||
                                           target.kind == EntryKind::folder ||
                                           (target.kind == EntryKind::link &&
                                            right.stat(right_at.name, true).kind == EntryKind::folder))) {
            // A folder the user named is never traded for a file.
            throw RunFailure{failure_at(dir1_, RunErrc::file_onto_folder, dir2_), true};
        }
        copy_id_ = right.identity();
        copy_path_ = right_at.parent;
        single_file_ = true;
        file_step(entry, why, left, &right, target, dir1_, dir2_, right_at.name);
        commit_replacements();
        if (!stopped_) {
            put_on_device(right);
        }
    }

    // ---- the folder item -----------------------------------------------

    void mirror_tree(const Folder& left_item)
    {
        progress_.measuring();
        left_identity_ = left_item.identity();
        LeftFolder tree;
        LeftTotals totals;
        bounds_.copy = copy_identities();
        if (!list_left_tree(left_item, tree, totals, bounds_, options_.stop)) {
            stop_requested(); // the stop holds for the rest of the run
            return;
        }
        if (store_ && (bounds_.listed.contains(store_->holder().identity()) ||
                       (store_->identity().known && bounds_.listed.contains(store_->identity())))) {
            throw RunFailure{failure_at(options_.versions.folder, RunErrc::versions_inside_source, dir1_), true};
        }
        dir_size_ = totals.bytes;
        file_total_ = totals.files;
        progress_.transferring(figures());

        bool existed = true;
        Folder right_item = open_right_item(existed);
        const std::string right_top = FileUtils::join_path(dir2_, ".");
        if (right_item) {
            copy_id_ = right_item.identity();
            copy_path_ = dir2_;
            if (bounds_.listed.contains(copy_id_)) {
                throw RunFailure{nesting_failure(Nesting::same, dir1_, dir2_), true};
            }
        }
        copy_folder(tree, FolderPair{left_item, right_item ? &right_item : nullptr, dir1_, right_top, dir2_, existed});
        commit_replacements();
        if (right_item && !stopped_) {
            check_copy_unchanged();
            delete_pass(tree, right_item);
        }
        if (stopped_) {
            return;
        }
        release_.drain(); // the run ends with the right drive's space given back
        if (right_item) {
            put_on_device(right_item);
        }
    }

    // The right item, a real folder of the right root: made when missing,
    // and a link or a file in its place deleted as itself first. The folder
    // that holds it must be there: a copy drive that is not plugged in is
    // reported, never replaced by folders made on another disk.
    Folder open_right_item(bool& existed)
    {
        const FileUtils::ParentAndName at = FileUtils::parent_and_name(dir2_);
        std::error_code error;
        const bool own_entry = !options_.follow_right_item && !at.name.empty() && at.name != "." && at.name != "..";
        if (!own_entry) {
            Folder item = Folder::open(dir2_, true, error);
            if (item || error != std::errc::no_such_file_or_directory || at.name.empty()) {
                if (!item) {
                    throw RunFailure{failure_at(dir2_, error), true};
                }
                return item;
            }
            // RIGHT is missing: made only inside a folder that is there.
            const Folder parent = open_copy_root(at.parent, dir2_);
            if (parent.stat(at.name, false).kind == EntryKind::link) {
                throw RunFailure{failure_at(dir2_, RunErrc::link_to_missing_folder), true};
            }
            existed = false;
            if (!make_folder(&parent, at.name, dir2_)) {
                throw RunFailure{result_.last_left_out};
            }
            result_.created_copy_folder = true;
            if (options_.dry_run) {
                return {};
            }
            item = parent.open_child(at.name, false, dir2_, error);
            if (!item) {
                throw RunFailure{failure_at(dir2_, error)};
            }
            return item;
        }
        const Folder root = open_copy_root(at.parent, at.parent);
        const EntryStat there = root.stat(at.name, false);
        if (there.kind == EntryKind::missing && there.error) {
            throw RunFailure{failure_at(dir2_, there.error)};
        }
        if (there.kind == EntryKind::folder && bounds_.listed.contains(there.id)) {
            throw RunFailure{nesting_failure(Nesting::same, dir1_, dir2_), true};
        }
        if (there.kind != EntryKind::folder) {
            existed = false;
            if (there.kind != EntryKind::missing && !remove_in(&root, at.name, false, dir2_)) {
                throw RunFailure{result_.last_left_out};
            }
            if (!make_folder(&root, at.name, dir2_)) {
                throw RunFailure{result_.last_left_out};
            }
            if (options_.dry_run) {
                return {};
            }
        }
        Folder item = root.open_child(at.name, false, dir2_, error);
        if (!item) {
            throw RunFailure{failure_at(dir2_, error)};
        }
        return item;
    }

    // The folder the copy goes into, which must be there; `shown` names the
    // copy folder in the refusal.
    static Folder open_copy_root(const std::string& path, const std::string& shown)
    {
        std::error_code error;
        Folder root = Folder::open(path, true, error);
        if (!root && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
            throw RunFailure{failure_at(shown, RunErrc::copy_missing), true};
        }
        if (!root) {
            throw RunFailure{Failure{shown, error, FileUtils::describe(error, path)}, true};
        }
        return root;
    }

    // The copy's folders as they are before anything is written: the left
    // listing leaves out a left folder that is one of them.
    std::vector<FileUtils::Identity> copy_identities() const
    {
        std::vector<FileUtils::Identity> ids;
        const FileUtils::ParentAndName at = FileUtils::parent_and_name(dir2_);
        const FileUtils::Identity item = FileUtils::identity_of(dir2_);
        if (item.known) {
            ids.push_back(item);
        }
        if (!options_.follow_right_item || !item.known) {
            if (const FileUtils::Identity root = FileUtils::identity_of(at.parent); root.known) {
                ids.push_back(root);
            }
        }
        return ids;
    }

    // The replacements waiting beside their old copies go in place, once on
    // the device; one that cannot is reported, its old copy kept.
    void commit_replacements()
    {
        batch_.commit([this](const std::string& source, const std::string& destination, const std::error_code& error,
                             std::uint64_t size) {
            if (error != set_aside_refused()) { // that one was said when its old copy could not be moved
                report(source, error, destination);
            }
            ++result_.files_skipped;
            --total_write_files_;
            total_write_size_ -= size;
            result_.files_copied = total_write_files_;
            result_.bytes_copied = total_write_size_;
        });
    }

    // "Done" means the copy drive can be pulled: what the run wrote is put
    // on the device before the run says so, once for the whole run.
    void put_on_device(const Folder& copy)
    {
        if (options_.dry_run) {
            return;
        }
        if (const std::error_code error = copy.sync_file_system()) {
            throw RunFailure{failure_at(copy.path(), error)};
        }
    }

    // The copy folder is still the one the run wrote to: a drive pulled or
    // unmounted leaves another folder (or none) at its path.
    void check_copy_unchanged() const
    {
        if (copy_id_.known && FileUtils::identity_of(copy_path_) != copy_id_) {
            throw RunFailure{failure_at(copy_path_, RunErrc::copy_changed)};
        }
    }

    bool make_folder(const Folder* parent, const std::string& name, const std::string& path)
    {
        announce(PlannedKind::create, path);
        if (!options_.dry_run) {
            if (const std::error_code error = parent->make_folder(name)) {
                report(path, error);
                ++result_.folders_skipped;
                return false;
            }
        }
        ++result_.folders_created;
        return true;
    }

    // Deletes a right-hand entry as itself, shown as a deletion; with
    // versions on, moves it into them instead.
    bool remove_in(const Folder* parent, const std::string& name, bool folder, const std::string& path)
    {
        if (store_) {
            return version_in(parent, name, folder, path);
        }
        announce(PlannedKind::remove, path);
        if (!options_.dry_run) {
            const bool removed = remove_right_entry(
                *parent, name, folder, path, &release_,
                [this](const Failure& failure) {
                    report(failure);
                    ++result_.deletions_failed;
                },
                [this](const Folder& below) {
                    guard_source(below);
                    return false;
                });
            if (!removed) {
                return false;
            }
            progress_.entry(EntryInHand{folder ? EntryVerb::deleting_folder : EntryVerb::deleting, {}, path, 0});
        }
        ++result_.entries_deleted;
        return true;
    }

    // Moves a right-hand entry into this run's versions; one that cannot be
    // moved is reported and stays where it is, never deleted.
    bool version_in(const Folder* parent, const std::string& name, bool folder, const std::string& path)
    {
        announce(PlannedKind::version, path);
        if (!options_.dry_run) {
            const Failure problem = store_->move(*parent, name, folder, relative_of(path), [this](const Folder& below) {
                guard_source(below);
                return false;
            });
            if (problem) {
                report(FileUtils::failure_because(path, RunErrc::version_not_kept, problem));
                ++result_.deletions_failed;
                return false;
            }
            versioned(path);
            return true;
        }
        ++result_.entries_versioned;
        return true;
    }

    // An entry now in the versions: shown in place of its deletion.
    void versioned(const std::string& path)
    {
        ++result_.entries_versioned;
        progress_.entry(EntryInHand{EntryVerb::versioning, {}, path, 0});
        if (options_.on_versioned) {
            options_.on_versioned(path);
        }
    }

    // Deletes a right-hand entry of another kind than the left's, to put the
    // left's in its place: a deletion like any other, so only while the left
    // item is still the folder the run listed.
    bool replace_in(const Folder* parent, const std::string& name, bool folder, const std::string& path)
    {
        return (single_file_ || left_root_unchanged()) && remove_in(parent, name, folder, path);
    }

    // What the right folder holds: each name with the kind its listing gave.
    using RightNames = std::unordered_map<std::string_view, EntryKind>;

    // The right-hand entry facing a left name: one question where the
    // listing does not tell enough, none for a name the right lacks.
    static EntryStat right_entry(const FolderPair& pair, const RightNames& names, const std::string& name,
                                 bool need_size)
    {
        EntryStat answer;
        if (pair.right == nullptr) {
            return answer;
        }
        const auto listed = names.find(name);
        if (listed == names.end()) {
            // A drive that ignores case finds the name under another case.
            return pair.right_existed ? pair.right->stat(name, false) : answer;
        }
        if (listed->second == EntryKind::missing || (need_size && listed->second == EntryKind::file)) {
            return pair.right->stat(name, false);
        }
        answer.kind = listed->second;
        return answer;
    }

    void copy_folder(LeftFolder& node, const FolderPair& pair)
    {
        std::vector<FileUtils::NamedEntry> right_listing;
        if (pair.right != nullptr && pair.right_existed) {
            if (const std::error_code error = pair.right->list(right_listing)) {
                // Nothing known of what is there: nothing is written or deleted in it.
                report(pair.right_path, error);
                ++result_.folders_skipped;
                return;
            }
        }
        const std::vector<std::string_view> kept_here = left_out_in(pair.right);
        const auto kept = [&](const std::string& name) {
            return std::find(kept_here.begin(), kept_here.end(), name) != kept_here.end();
        };
        if (!kept_here.empty()) {
            std::erase_if(right_listing, [&](const FileUtils::NamedEntry& entry) { return kept(entry.name); });
        }
        RightNames right_names;
        right_names.reserve(right_listing.size());
        for (const FileUtils::NamedEntry& entry : right_listing) {
            right_names.emplace(entry.name, entry.kind);
        }

        // Every subfolder there as a real folder before the files.
        std::vector<bool> ready(node.folders.size(), false);
        std::vector<bool> made(node.folders.size(), false);
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            if (!node.children[i].listed) {
                continue; // reported when the pass reaches it
            }
            const std::string& name = node.folders[i].name;
            const std::string path = FileUtils::join_path(pair.right_base, name);
            if (!kept_here.empty() && kept(name)) {
                report(FileUtils::join_path(pair.left_path, name), RunErrc::versions_place);
                ++result_.folders_skipped;
                continue;
            }
            const EntryStat there = right_entry(pair, right_names, name, false);
            if (there.kind == EntryKind::folder) {
                ready[i] = true;
                continue;
            }
            if (there.kind == EntryKind::missing && there.error) {
                report(path, there.error);
                ++result_.folders_skipped;
                continue;
            }
            if (there.kind != EntryKind::missing && !replace_in(pair.right, name, false, path)) {
                ++result_.folders_skipped;
                continue;
            }
            ready[i] = make_folder(pair.right, name, path);
            made[i] = true;
        }

        for (std::size_t i = 0; i < node.files.size(); ++i) {
            if (stop_requested()) {
                return;
            }
            const LeftEntry& file = node.files[i];
            if (!kept_here.empty() && kept(file.name)) {
                report(FileUtils::join_path(pair.left_path, file.name), RunErrc::versions_place);
                ++result_.files_skipped;
                continue;
            }
            const EntryStat there = right_entry(pair, right_names, file.name, true);
            file_step(file, node.error_of(i), pair.left, pair.right, there,
                      FileUtils::join_path(pair.left_path, file.name),
                      FileUtils::join_path(pair.right_path, file.name), file.name);
        }

        collect_extras(node, pair, right_listing, right_names);

        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            LeftFolder& child = node.children[i];
            const std::string& name = node.folders[i].name;
            const std::string left_path = FileUtils::join_path(pair.left_path, name);
            const std::string right_path = FileUtils::join_path(pair.right_base, name);
            if (!child.listed && child.error == copy_folder_error()) {
                report(failure_at(left_path, RunErrc::copy_reached_from_source, dir2_));
                ++result_.folders_skipped;
                continue;
            }
            if (!child.listed) {
                report(left_path, child.error);
                ++result_.folders_skipped;
                continue;
            }
            if (!ready[i]) {
                continue;
            }
            enter(child, pair, name, left_path, right_path, !made[i]);
            if (stopped_) {
                return;
            }
            node.extras_below = node.extras_below || child.extras_below || !child.extras.empty();
        }
    }

    void enter(LeftFolder& child, const FolderPair& pair, const std::string& name, const std::string& left_path,
               const std::string& right_path, bool right_existed)
    {
        std::error_code error;
        const Folder left = pair.left.open_child(name, true, left_path, error);
        if (!left) {
            report(left_path, error);
            ++result_.folders_skipped;
            return;
        }
        Folder right;
        // In a dry run a folder still to be made is not there: all of it is to copy.
        if (pair.right != nullptr && !(options_.dry_run && !right_existed)) {
            right = pair.right->open_child(name, false, right_path, error);
            if (!right) {
                report(right_path, error);
                ++result_.folders_skipped;
                return;
            }
            if (right.mounted_below(*pair.right)) {
                report(right_path, RunErrc::mount_point);
                ++result_.folders_skipped;
                return;
            }
            guard_source(right);
        }
        copy_folder(child, FolderPair{left, right ? &right : nullptr, left_path, right_path, right_path,
                                      right_existed && static_cast<bool>(right)});
    }

    // The right-hand names the left folder does not hold, for the delete
    // pass. On a drive that ignores case, the entry a left name reached
    // under another case is that name's copy, not an extra.
    void collect_extras(LeftFolder& node, const FolderPair& pair, const std::vector<FileUtils::NamedEntry>& listing,
                        const RightNames& right_names)
    {
        if (listing.empty()) {
            return;
        }
        std::unordered_set<std::string_view> left_names;
        left_names.reserve(node.folders.size() + node.files.size());
        for (const auto* group : {&node.folders, &node.files}) {
            for (const LeftEntry& entry : *group) {
                left_names.insert(entry.name);
            }
        }
        // The left's names without case, made only once an extra is met.
        std::unordered_multimap<std::string, std::string_view> folded;
        for (const FileUtils::NamedEntry& entry : listing) {
            if (left_names.contains(entry.name)) {
                continue;
            }
            if (folded.empty()) {
                for (const std::string_view name : left_names) {
                    folded.emplace(FileUtils::ascii_lowercase(name), name);
                }
            }
            if (is_copy_under_other_case(folded, right_names, *pair.right, entry.name)) {
                continue;
            }
            EntryKind kind = entry.kind;
            if (kind == EntryKind::missing) {
                kind = pair.right->stat(entry.name, false).kind;
            }
            node.extras.push_back({entry.name, kind == EntryKind::folder});
        }
    }

    // Only where the drive ignores case: a folder that also holds the left
    // name as written keeps two entries, and this one is an extra (even a
    // hard link to the same file).
    static bool is_copy_under_other_case(const std::unordered_multimap<std::string, std::string_view>& folded,
                                         const RightNames& right_names, const Folder& right, const std::string& name)
    {
        const auto [first, last] = folded.equal_range(FileUtils::ascii_lowercase(name));
        if (first == last) {
            return false;
        }
        const EntryStat mine = right.stat(name, false);
        for (auto it = first; it != last; ++it) {
            if (right_names.contains(it->second)) {
                continue;
            }
            const EntryStat theirs = right.stat(std::string(it->second), false);
            if (mine.id.known && mine.id == theirs.id) {
                return true;
            }
        }
        return false;
    }

    // ---- one file --------------------------------------------------------

    // The guarded file step: whatever fails skips this file, says so, and
    // the pass goes on.
    void file_step(const LeftEntry& file, const std::error_code& why_unreadable, const Folder& left,
                   const Folder* right, const EntryStat& there,
                   const std::string& source, const std::string& destination, const std::string& target_name)
    {
        if (file.kind != EntryKind::file) {
            const std::error_code why = why_unreadable ? why_unreadable
                                                       : std::make_error_code(std::errc::invalid_argument); // a pipe
            report(source, why);
            ++result_.files_skipped;
            return;
        }
        if (there.kind == EntryKind::missing && there.error) {
            report(source, there.error, destination);
            ++result_.files_skipped;
            return;
        }
        const double start = clock_();
        if (there.kind == EntryKind::file && there.size == file.size) {
            if (!options_.dry_run) {
                progress_.entry(EntryInHand{EntryVerb::checking, source, destination, file.size});
            }
            total_read_time_ += clock_() - start;
            ++total_read_files_;
            transferred_size_ += file.size;
            show_statistics();
            return;
        }
        // A folder, a link or a pipe where the left has a file: never up to
        // date, and never written through. (No right folder: nothing there.)
        if (there.kind != EntryKind::missing && there.kind != EntryKind::file &&
            !replace_in(right, target_name, there.kind == EntryKind::folder, destination)) {
            ++result_.files_skipped;
            return;
        }
        announce(there.kind == EntryKind::file ? PlannedKind::replace : PlannedKind::copy, destination, file.size);
        if (store_ && there.kind == EntryKind::file) {
            announce(PlannedKind::version, destination);
            if (options_.dry_run) {
                ++result_.entries_versioned;
            }
        }
        if (options_.dry_run) {
            ++total_write_files_;
            total_write_size_ += file.size;
            result_.files_copied = total_write_files_;
            result_.bytes_copied = total_write_size_;
            return;
        }
        progress_.entry(EntryInHand{EntryVerb::copying, source, destination, file.size});
        // A long file moves the figures and bars while it is copied; its end
        // is shown below, once the copy is in place.
        std::uint64_t next_shown = 0;
        const CopyWatch watch{[&](std::uint64_t done) {
                                  if (done >= next_shown && done < file.size) {
                                      next_shown = done + (std::uint64_t{1} << 20);
                                      show_statistics(done, clock_() - start);
                                  }
                              },
                              options_.stop_now};
        try {
            // Only a replacement waits for the device; a new file goes in place at once.
            copy_file_into(left, file.name, *right, target_name, source, destination, &release_, &watch,
                           there.kind == EntryKind::file ? &batch_ : nullptr);
        } catch (const FileUtils::FsError& error) {
            if (error.code() == copy_stopped()) {
                stopped_ = true; // not a skipped file: the run ends here
                return;
            }
            if (error.code() == set_aside_refused()) {
                ++result_.files_skipped; // said when its old copy could not be moved
                return;
            }
            report(Failure{source, error.code(), error.what()});
            ++result_.files_skipped;
            return;
        }
        total_write_time_ += clock_() - start;
        total_write_size_ += file.size;
        ++total_write_files_;
        if (batch_.full()) {
            commit_replacements();
        }
        transferred_size_ += file.size;
        show_statistics();
    }

    // `in_hand` bytes of the file being copied, for `in_hand_time` seconds so
    // far, count in the figures and bars but not in the result.
    void show_statistics(std::uint64_t in_hand = 0, double in_hand_time = 0)
    {
        result_.files_copied = total_write_files_;
        result_.files_up_to_date = total_read_files_;
        result_.bytes_copied = total_write_size_;
        if (options_.dry_run || single_file_) {
            return;
        }
        progress_.figures(figures(in_hand, in_hand_time));
    }

    // The figures so far, with `in_hand` bytes of the file being copied, for
    // `in_hand_time` seconds.
    MirrorFigures figures(std::uint64_t in_hand = 0, double in_hand_time = 0) const
    {
        MirrorFigures figures;
        figures.bytes_planned = dir_size_;
        figures.files_planned = file_total_;
        figures.bytes_done = transferred_size_ + in_hand;
        figures.files_done = total_write_files_ + total_read_files_;
        figures.bytes_written = total_write_size_ + in_hand;
        figures.write_seconds = total_write_time_ + in_hand_time;
        figures.files_checked = total_read_files_;
        figures.check_seconds = total_read_time_;
        return figures;
    }

    // ---- the delete pass ---------------------------------------------------

    // A right-hand folder that is a folder of the source, reached through a
    // bind mount or another spelling of a path: the source lies inside the
    // copy, and nothing more is written or deleted.
    void guard_source(const Folder& right) const
    {
        if (bounds_.listed.contains(right.identity())) {
            throw RunFailure{nesting_failure(Nesting::source_inside_copy, dir1_, dir2_)};
        }
    }

    // The left root is still the folder the run listed: a drive pulled or
    // unmounted under it leaves an empty folder in its place, which must
    // never make the copy look like extras.
    bool left_root_unchanged()
    {
        if (!left_changed_ && FileUtils::identity_of(dir1_) == left_identity_) {
            return true;
        }
        if (!left_changed_) {
            left_changed_ = true;
            report(dir1_, RunErrc::source_changed);
            ++result_.folders_skipped;
        }
        return false;
    }

    void delete_pass(LeftFolder& tree, const Folder& right_item)
    {
        if (!tree.extras.empty() || tree.extras_below) {
            delete_below(tree, right_item, dir2_, dir2_);
        }
    }

    // `path` shows the folder's entries; `base` is what its children's paths
    // are joined to.
    void delete_below(LeftFolder& node, const Folder& right, const std::string& path, const std::string& base)
    {
        if (stop_requested()) {
            return;
        }
        if (!node.extras.empty()) {
            if (!left_root_unchanged()) {
                return;
            }
            for (const bool folders : {false, true}) {
                for (const RightExtra& extra : node.extras) {
                    if (extra.folder == folders) {
                        remove_in(&right, extra.name, extra.folder, FileUtils::join_path(path, extra.name));
                    }
                }
            }
        }
        for (std::size_t i = 0; i < node.folders.size() && !left_changed_ && !stopped_; ++i) {
            LeftFolder& child = node.children[i];
            if (child.extras.empty() && !child.extras_below) {
                continue;
            }
            const std::string& name = node.folders[i].name;
            const std::string child_path = FileUtils::join_path(base, name);
            std::error_code error;
            const Folder folder = right.open_child(name, false, child_path, error);
            if (!folder || folder.mounted_below(right)) {
                continue; // replaced meanwhile: nothing known of it any more
            }
            guard_source(folder);
            delete_below(child, folder, child_path, child_path);
        }
    }

    const std::string& dir1_;
    const std::string& dir2_;
    MirrorProgress& progress_;
    const MirrorOptions& options_;
    std::function<double()> clock_;
    MirrorResult result_;
    std::optional<VersionStore> store_; // where replaced and deleted entries go; none when versions are off
    std::vector<LeftOut> left_out_;     // the versions folders, never listed nor written on the right
    StorageRelease release_;
    // After release_, which it hands replaced files to, and store_, which
    // its last commit may still move old copies into.
    ReplacementBatch batch_{&release_};
    FileUtils::Identity left_identity_; // the left item as the run listed it
    LeftBounds bounds_;                 // the copy's folders; every left folder listed
    FileUtils::Identity copy_id_;       // the copy folder as the run found it
    std::string copy_path_;             // and its path
    bool left_changed_ = false;
    bool stopped_ = false;
    bool single_file_ = false;

    std::uint64_t dir_size_ = 0;
    std::int64_t file_total_ = 0;
    std::uint64_t transferred_size_ = 0;
    double total_write_time_ = 0;
    std::uint64_t total_write_size_ = 0;
    std::int64_t total_write_files_ = 0;
    double total_read_time_ = 0;
    std::int64_t total_read_files_ = 0;
};

} // namespace

MirrorResult sync_directories(const std::string& dir1, const std::string& dir2, MirrorProgress& progress,
                              const MirrorOptions& options)
{
    return Mirror(dir1, dir2, progress, options).run();
}

} // namespace FileSync
