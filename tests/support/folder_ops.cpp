// SPDX-License-Identifier: Apache-2.0
#include "support/folder_ops.hpp"

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "engine/file_copy.hpp"
#include "engine/right_removal.hpp"

#include <optional>

namespace zembrill_test {
namespace {

// The failure names `shown` (and `other`), as the mirror names the pair.
FileUtils::Folder open_parent(const std::string& path, const std::string& shown, const std::string& other = {})
{
    std::error_code error;
    FileUtils::Folder folder = FileUtils::Folder::open(FileUtils::parent_and_name(path).parent, true, error);
    if (!folder) {
        throw FileUtils::FsError(error, shown, other);
    }
    return folder;
}

} // namespace

void copy_between(const std::string& source, const std::string& destination, FileSync::StorageRelease* release,
                  const FileSync::CopyWatch* watch)
{
    const FileUtils::Folder from = open_parent(source, source, destination);
    const FileUtils::Folder to = open_parent(destination, source, destination);
    FileSync::copy_file_into(from, FileUtils::parent_and_name(source).name, to,
                             FileUtils::parent_and_name(destination).name, source, destination, release, watch);
}

// Looks the entry up first, since the deletion has to be told whether it is a folder. Failures
// during the deletion arrive through a callback and become one exception at the end.
void remove_at(const std::string& path, FileSync::StorageRelease* release)
{
    const FileUtils::Folder parent = open_parent(path, path);
    const std::string name = FileUtils::parent_and_name(path).name;
    const FileUtils::EntryStat there = parent.stat(name, false);
    // This kind also covers a lookup that failed with an error, which is passed on; without one,
    // the plain "no such file" code is used.
    if (there.kind == FileUtils::EntryKind::missing) {
        throw FileUtils::FsError(there.error ? there.error : std::make_error_code(std::errc::no_such_file_or_directory),
                                 path);
    }
    std::optional<FileUtils::FsError> failure;
    FileSync::remove_right_entry(parent, name, there.kind == FileUtils::EntryKind::folder, path, release,
                                 [&](const FileUtils::Failure& left) {
                                     // Only the first failure is kept. Throwing waits until
                                     // remove_right_entry has returned, so this callback does not
                                     // cut the deletion short.
                                     if (!failure) {
                                         failure.emplace(left.error, left.path);
                                     }
                                 });
    if (failure) {
        throw *failure;
    }
}

} // namespace zembrill_test
