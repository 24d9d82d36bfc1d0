// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <atomic>
#include <filesystem>

namespace FileSync {

std::string temporary_copy_name()
{
    static std::atomic<unsigned> serial{0};
    // A short fixed-length name: a long destination name must not push the
    // temporary name past the file system's limit.
    return ".zembrill-" + std::to_string(serial.fetch_add(1)) + ".tmp";
}

std::string temporary_copy_path(const std::string& destination)
{
    const std::size_t cut = destination.find_last_of(FileUtils::native_style == FileUtils::PathStyle::windows
                                                         ? "\\/"
                                                         : "/");
    const std::string folder = cut == std::string::npos ? std::string() : destination.substr(0, cut + 1);
    return folder + temporary_copy_name();
}

void remove_entry(const std::string& path, StorageRelease* release)
{
    namespace fs = std::filesystem;
    const fs::path target = FileUtils::to_path(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (error) {
        throw FileUtils::FsError(error, path);
    }
    if (detail::prepare_removal(path)) {
        return;
    }
    if (fs::is_directory(status) && !fs::is_symlink(status)) {
        for (fs::directory_iterator it(target, error), end; !error && it != end; it.increment(error)) {
            remove_entry(FileUtils::to_utf8(it->path()), release);
        }
        if (error) {
            throw FileUtils::FsError(error, path);
        }
    }
    const int held = release != nullptr ? release->hold(path) : -1;
    fs::remove(target, error);
    if (error) {
        StorageRelease::keep(held);
        throw FileUtils::FsError(error, path);
    }
    if (release != nullptr) {
        release->release(held);
    }
}

} // namespace FileSync

namespace FileSync {

void copy_file_safely(const std::string& source, const std::string& destination, StorageRelease* release)
{
    const FileUtils::ParentAndName from = FileUtils::parent_and_name(source);
    const FileUtils::ParentAndName to = FileUtils::parent_and_name(destination);
    std::error_code error;
    const FileUtils::Folder source_folder = FileUtils::Folder::open(from.parent, true, error);
    if (!source_folder) {
        throw FileUtils::FsError(error, source, destination);
    }
    const FileUtils::Folder target_folder = FileUtils::Folder::open(to.parent, true, error);
    if (!target_folder) {
        throw FileUtils::FsError(error, source, destination);
    }
    copy_file_into(source_folder, from.name, target_folder, to.name, source, destination, release);
}

} // namespace FileSync
