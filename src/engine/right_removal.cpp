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

bool remove_folder(const Folder& parent, const std::string& name, const std::string& display,
                   StorageRelease* release, const RemovalReport& report, const RemovalGuard& protect)
{
    std::error_code error;
    const Folder folder = parent.open_child(name, false, display, error);
    if (!folder) {
        // The entry may have changed since the caller saw it, so a second look decides: another
        // kind is deleted as itself, one already gone counts as removed, and a folder that will
        // not open is reported.
        const FileUtils::EntryStat now = parent.stat(name, false);
        if (now.kind != EntryKind::folder && now.kind != EntryKind::missing) {
            return remove_file(parent, name, display, release, report); // a link or a file by now
        }
        if (now.absent()) {
            return true;
        }
        report(FileUtils::failure_at(display, error));
        return false;
    }
    // Checked before the listing, so nothing on the other device is touched.
    if (folder.mounted_below(parent)) {
        report(FileUtils::failure_at(display, FileUtils::RunErrc::mount_point));
        return false;
    }
    // Nothing is reported from here; the false alone keeps the folders above.
    if (protect && protect(folder)) {
        return false;
    }
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code listing = folder.list(entries)) {
        report(FileUtils::failure_at(display, listing));
        return false;
    }
    bool emptied = true;
    for (const FileUtils::NamedEntry& entry : entries) {
        EntryKind kind = entry.kind;
        // The listing did not tell this entry's kind, and a folder must not be sent to
        // `remove_file`.
        if (kind == EntryKind::missing) {
            kind = folder.stat(entry.name, false).kind;
        }
        const std::string path = FileUtils::join_path(display, entry.name);
        // One failure does not stop the loop. With a, b and c where b fails, a and c still go, and
        // the false climbs up so that every folder above b stays.
        const bool removed = kind == EntryKind::folder ? remove_folder(folder, entry.name, path, release, report, protect)
                                                       : remove_file(folder, entry.name, path, release, report);
        emptied = emptied && removed;
    }
    if (!emptied) {
        return false; // what stays was reported; the folder cannot go
    }
    if (const std::error_code removal = parent.remove_folder(name)) {
        report(FileUtils::failure_at(display, removal));
        return false;
    }
    return true;
}

} // namespace

bool remove_right_entry(const Folder& parent, const std::string& name, bool folder, const std::string& display,
                        StorageRelease* release, const RemovalReport& report, const RemovalGuard& protect)
{
    // `folder` is what the caller last saw. `remove_folder` copes when the entry is no longer one;
    // `remove_file` does not look again.
    return folder ? remove_folder(parent, name, display, release, report, protect)
                  : remove_file(parent, name, display, release, report);
}

} // namespace FileSync
