// SPDX-License-Identifier: Apache-2.0
#include "engine/right_removal.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"

#include <vector>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::Folder;

bool remove_file(const Folder& parent, const std::string& name, const std::string& display,
                 StorageRelease* release, const RemovalReport& report)
{
    // Taken while the name still exists, since nothing can be opened by name after the deletion.
    // Without a `release` it stays -1, which `keep` ignores.
    const int held = release != nullptr ? release->hold(parent, name) : -1;
    if (const std::error_code error = parent.remove_file(name)) {
        StorageRelease::keep(held);
        report(FileUtils::failure_at(display, error));
        return false;
    }
    if (release != nullptr) {
        release->release(held);
    }
    return true;
}

// How a folder's deletion ended.
enum class Removal {
    removed,
    kept,   // something in it stays (said): the folder stays too
    halted, // the guard kept a folder: nothing more is deleted
};

Removal remove_folder(const Folder& parent, const std::string& name, const std::string& display,
                      StorageRelease* release, const RemovalReport& report, const RemovalGuard& protect)
{
    std::error_code error;
    const Folder folder = parent.open_child(name, false, display, error);
    if (!folder) {
        const FileUtils::EntryStat now = parent.stat(name, false);
        if (now.kind != EntryKind::folder && now.kind != EntryKind::missing) {
            // a link or a file by now
            return remove_file(parent, name, display, release, report) ? Removal::removed : Removal::kept;
        }
        if (now.absent()) {
            return Removal::removed;
        }
        report(FileUtils::failure_at(display, error));
        return Removal::kept;
    }
    if (folder.mounted_below(parent)) {
        report(FileUtils::failure_at(display, FileUtils::RunErrc::mount_point));
        return Removal::kept;
    }
    if (protect && protect(folder)) {
        return Removal::halted;
    }
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code listing = folder.list(entries)) {
        report(FileUtils::failure_at(display, listing));
        return Removal::kept;
    }
    bool emptied = true;
    for (const FileUtils::NamedEntry& entry : entries) {
        EntryKind kind = entry.kind;
        if (kind == EntryKind::missing) {
            kind = folder.stat(entry.name, false).kind;
        }
        const std::string path = FileUtils::join_path(display, entry.name);
        if (kind == EntryKind::folder) {
            const Removal removal = remove_folder(folder, entry.name, path, release, report, protect);
            if (removal == Removal::halted) {
                return removal;
            }
            emptied = emptied && removal == Removal::removed;
        } else {
            emptied = remove_file(folder, entry.name, path, release, report) && emptied;
        }
    }
    if (!emptied) {
        return Removal::kept; // what stays was said; the folder cannot go
    }
    if (const std::error_code removal = parent.remove_folder(name)) {
        report(FileUtils::failure_at(display, removal));
        return Removal::kept;
    }
    return Removal::removed;
}

} // namespace

bool spares_folder(const FileUtils::SameRule& rule, const Folder& parent, const std::string& name,
                   const std::string& relative)
{
    if (rule.excluded == nullptr || rule.excluded->empty()) {
        return false;
    }
    const std::string below = FileUtils::entry_path(relative, name);
    return rule.excluded->excludes(below, true) || FileUtils::holds_excluded(parent, name, *rule.excluded, below);
}

bool remove_right_entry(const Folder& parent, const std::string& name, bool folder, const std::string& display,
                        StorageRelease* release, const RemovalReport& report, const RemovalGuard& protect)
{
    return folder ? remove_folder(parent, name, display, release, report, protect) == Removal::removed
                  : remove_file(parent, name, display, release, report);
}

} // namespace FileSync
