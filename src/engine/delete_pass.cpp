// SPDX-License-Identifier: Apache-2.0
#include "engine/delete_pass.hpp"

#include "core/path_text.hpp"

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
    // paths are joined to.
    void delete_below(LeftFolder& node, const Folder& right, const std::string& path, const std::string& base)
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
                    if (extra.folder == folders) {
                        right_side_.remove(&right, extra.name, extra.folder, FileUtils::join_path(path, extra.name));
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
            delete_below(child, folder, child_path, child_path);
        }
    }

private:
    MirrorRun& run_;
    RunGuards& guards_;
    RightSide& right_side_;
};

} // namespace

void delete_extras(MirrorRun& run, RunGuards& guards, RightSide& right_side, LeftFolder& tree,
                   const Folder& right_item)
{
    if (!tree.extras.empty() || tree.extras_below) {
        DeletePass(run, guards, right_side).delete_below(tree, right_item, run.dir2, run.dir2);
    }
}

} // namespace FileSync
