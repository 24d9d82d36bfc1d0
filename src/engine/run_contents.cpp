// SPDX-License-Identifier: Apache-2.0
#include "engine/run_contents.hpp"

#include "core/path_text.hpp"
#include "core/tree_walk.hpp"

namespace FileSync {

RunContents run_contents(const FileUtils::Folder& store, const std::string& name, const std::string& path)
{
    RunContents contents;
    std::error_code error;
    const FileUtils::Folder folder = store.open_child(name, false, path, error);
    if (!folder) {
        return contents;
    }
    FileUtils::walk_tree(folder, [&](const FileUtils::WalkFolder& at) {
        contents.entries += static_cast<std::int64_t>(at.listing.folders.size() + at.listing.files.size());
        for (const FileUtils::ListedEntry& file : at.listing.files) {
            const FileUtils::EntryStat answer = at.folder.stat(file.name, false);
            if (answer.kind == FileUtils::EntryKind::file) {
                contents.bytes += answer.size;
            }
        }
        return true;
    });
    return contents;
}

RunContents run_contents(const std::string& path)
{
    const FileUtils::ParentAndName where = FileUtils::parent_and_name(path);
    std::error_code error;
    const FileUtils::Folder store = FileUtils::Folder::open(where.parent, true, error);
    if (!store) {
        return {};
    }
    return run_contents(store, where.name, path);
}

} // namespace FileSync
