// SPDX-License-Identifier: Apache-2.0
#include "engine/delete_pass.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/excluded_entries.hpp"
#include "engine/right_removal.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::Folder;

class DeletePass {
public:
    DeletePass(MirrorRun& run, RunGuards& guards, RightSide& right_side)
        : run_(run), guards_(guards), right_side_(right_side)
    {
    }

    // `path` shows the folder's entries; `base` is what its children's
    // paths are joined to. `left` is the left folder the node was listed
    // from, open again (none when it is gone, with all it held).
    void delete_below(LeftFolder& node, const Folder* left, const std::string& left_path, const Folder& right,
                      const std::string& path, const std::string& base, const std::string& relative)
    {
        if (run_.stop_requested()) {
            return;
        }
        if (!node.extras.empty()) {
            if (!guards_.left_root_unchanged()) {
                return;
            }
            for (const bool folders : {false, true}) {
                for (const RightExtra& extra : node.extras) {
                    if (extra.folder == folders && still_absent(left, left_path, extra)) {
                        remove_extra(right, extra, FileUtils::join_path(path, extra.name),
                                     FileUtils::entry_path(relative, extra.name));
                        if (run_.ended()) {
                            return;
                        }
                    }
                }
            }
        }
        for (std::size_t i = 0; i < node.folders.size() && !guards_.left_changed() && !run_.over(); ++i) {
            LeftFolder& child = node.children[i];
            if (child.extras.empty() && !child.extras_below) {
                continue;
            }
            const std::string name = node.folders[i].name.str();
            const std::string child_path = FileUtils::join_path(base, name);
            std::error_code error;
            const Folder folder = right.open_child(name, false, child_path, error);
            if (!folder && error == std::errc::no_such_file_or_directory) {
                continue; // gone, with what it held
            }
            if (!folder || folder.mounted_below(right) ||
                (child.right_read.known && folder.identity() != child.right_read)) {
                // Replaced meanwhile (another folder, a link, a mount, or
                // gone): nothing known of what it holds any more.
                run_.report(child_path, FileUtils::RunErrc::folder_replaced);
                ++run_.result.folders_skipped;
                continue;
            }
            if (!guards_.source_apart(folder)) {
                return;
            }
            const std::string left_child_path = FileUtils::join_path(left_path, name);
            Folder left_child;
            if (left != nullptr) {
                left_child = left->open_child(name, true, left_child_path, error);
                if (!left_child && error != std::errc::no_such_file_or_directory) {
                    run_.report(left_child_path, error);
                    ++run_.result.folders_skipped;
                    continue;
                }
            }
            delete_below(child, left_child ? &left_child : nullptr, left_child_path, folder, child_path, child_path,
                         FileUtils::entry_path(relative, name));
        }
    }

    // An extra goes whole, unless it is a folder that holds something the
    // user leaves out: that stays, and the folder with it.
    void remove_extra(const Folder& right, const RightExtra& extra, const std::string& path,
                      const std::string& relative)
    {
        const FileUtils::ExcludePatterns* excluded = run_.options.rule.excluded;
        if (extra.folder && excluded != nullptr && !excluded->empty()) {
            std::error_code error;
            const Folder folder = right.open_child(extra.name, false, path, error);
            if (folder && !folder.mounted_below(right)) {
                // One reading of the tree for every folder of it.
                const std::unordered_set<std::string> kept =
                    FileUtils::folders_holding_excluded(folder, *excluded, relative);
                if (!kept.empty()) {
                    remove_around_excluded(right, extra.name, path, relative, *excluded, kept);
                    return;
                }
            }
        }
        right_side_.remove(&right, extra.name, extra.folder, path); // what stands there is said by the removal
    }

    // Deletes what the right-hand folder `name` holds but what the user
    // leaves out, opened as every folder the pass deletes in is; `kept`: the
    // folders below that hold such an entry, which stay.
    void remove_around_excluded(const Folder& parent, const std::string& name, const std::string& path,
                                const std::string& relative, const FileUtils::ExcludePatterns& excluded,
                                const std::unordered_set<std::string>& kept)
    {
        std::error_code error;
        const Folder folder = parent.open_child(name, false, path, error);
        if (!folder) {
            if (error != std::errc::no_such_file_or_directory) {
                run_.report(path, error);
                ++run_.result.deletions_failed;
            }
            return;
        }
        if (folder.mounted_below(parent)) {
            run_.report(path, FileUtils::RunErrc::mount_point);
            ++run_.result.deletions_failed;
            return;
        }
        if (!guards_.source_apart(folder)) {
            return;
        }
        std::vector<FileUtils::NamedEntry> entries;
        if (const std::error_code listing = folder.list(entries)) {
            run_.report(path, listing);
            ++run_.result.deletions_failed;
            return;
        }
        for (const FileUtils::NamedEntry& entry : entries) {
            if (run_.over()) {
                return;
            }
            FileUtils::EntryKind kind = entry.kind;
            if (kind == FileUtils::EntryKind::missing) {
                kind = folder.stat(entry.name, false).kind;
            }
            const bool is_folder = kind == FileUtils::EntryKind::folder;
            const std::string below = FileUtils::entry_path(relative, entry.name);
            const std::string shown = FileUtils::join_path(path, entry.name);
            if (FileUtils::excludes_entry(excluded, below, kind)) {
                ++run_.result.entries_excluded;
            } else if (is_folder && kept.contains(below)) {
                remove_around_excluded(folder, entry.name, shown, below, excluded, kept);
            } else {
                right_side_.remove(&folder, entry.name, is_folder, shown);
            }
        }
    }

    // An extra goes only when the left, asked for its name just before, has
    // none: a listing that left a name out without saying so (Wine ends a
    // listing at a read error as at its end, and leaves out a name it cannot
    // ask about) must not cost that entry's copy. An entry the left has, or
    // cannot tell about, is a left entry not mirrored this time.
    bool still_absent(const Folder* left, const std::string& left_path, const RightExtra& extra)
    {
        if (left == nullptr) {
            return true;
        }
        const FileUtils::EntryStat there = left->stat(extra.name, false);
        if (there.absent()) {
            return true;
        }
        const std::string shown = FileUtils::join_path(left_path, extra.name);
        run_.report(shown, there.error ? there.error : FileUtils::make_error_code(FileUtils::RunErrc::not_in_listing));
        ++(extra.folder ? run_.result.folders_skipped : run_.result.files_skipped);
        return false;
    }

private:
    MirrorRun& run_;
    RunGuards& guards_;
    RightSide& right_side_;
};

} // namespace

void delete_extras(MirrorRun& run, RunGuards& guards, RightSide& right_side, LeftFolder& tree,
                   const Folder& left_item, const Folder& right_item)
{
    if (!tree.extras.empty() || tree.extras_below) {
        DeletePass(run, guards, right_side)
            .delete_below(tree, &left_item, run.dir1, right_item, run.dir2, run.dir2, std::string());
    }
}

} // namespace FileSync
