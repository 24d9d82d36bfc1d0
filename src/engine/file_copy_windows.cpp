#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"

#include <windows.h>

namespace FileSync {
namespace {

[[noreturn]] void fail(DWORD error, const std::string& source, const std::string& destination)
{
    throw FileUtils::FsError(std::error_code(static_cast<int>(error), std::system_category()), source, destination);
}

// Carries the source's access and modification times over; a file system
// that refuses them does not make the copy fail.
void copy_times(const std::wstring& from, const std::wstring& to)
{
    const HANDLE source = ::CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME access{};
    FILETIME write{};
    const bool known = ::GetFileTime(source, nullptr, &access, &write) != 0;
    ::CloseHandle(source);
    if (!known) {
        return;
    }
    const HANDLE target = ::CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        return;
    }
    ::SetFileTime(target, nullptr, &access, &write);
    ::CloseHandle(target);
}

// Moves the finished copy over the destination. Windows refuses to replace a
// read-only file, which Linux renames over: its bit is cleared for the move
// (the copy brings the source's own) and put back if the move fails.
bool replace_with(const std::wstring& temporary, const std::wstring& to)
{
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only) {
        ::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (::MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (read_only) {
        ::SetFileAttributesW(to.c_str(), attributes);
    }
    ::SetLastError(error);
    return false;
}

} // namespace

// Nothing is held for a background release here: deleting on Windows does
// not wait for the device.
void copy_file_safely(const std::string& source, const std::string& destination, StorageRelease*)
{
    const std::wstring from = FileUtils::to_path(source).wstring();
    const std::wstring to = FileUtils::to_path(destination).wstring();
    // The system's own copy: contents and attributes (the read-only bit).
    // A name left over by an interrupted run is never overwritten.
    std::wstring temporary;
    BOOL copied = FALSE;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100 && !copied; ++attempt) {
        temporary = FileUtils::to_path(temporary_copy_path(destination)).wstring();
        copied = ::CopyFileW(from.c_str(), temporary.c_str(), TRUE);
        error = copied ? ERROR_SUCCESS : ::GetLastError();
        if (!copied && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (!copied) {
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            ::DeleteFileW(temporary.c_str());
        }
        fail(error, source, destination);
    }
    copy_times(from, temporary);
    if (!replace_with(temporary, to)) {
        error = ::GetLastError();
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temporary.c_str());
        fail(error, source, destination);
    }
}

} // namespace FileSync
