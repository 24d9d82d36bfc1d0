#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <atomic>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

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
#ifdef _WIN32
    // Links and junctions are reparse points, which the standard library
    // here takes for plain folders: delete the point, never what it names.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW(target.c_str())
                                                                          : ::DeleteFileW(target.c_str());
        if (!removed) {
            throw FileUtils::FsError(std::error_code(static_cast<int>(::GetLastError()), std::system_category()),
                                     path);
        }
        return;
    }
    // Windows refuses to delete a read-only entry, which Linux deletes: the
    // right side loses what the left lacks on both.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
#endif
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
