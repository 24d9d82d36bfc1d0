// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"

#include <cstdint>
#include <vector>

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
// (the copy brings the source's own) and put back if the move fails. A new
// file takes no one's place: an entry that appeared meanwhile stays.
bool replace_with(const std::wstring& temporary, const std::wstring& to, Placement placement)
{
    if (placement == Placement::new_only) {
        return ::MoveFileExW(temporary.c_str(), to.c_str(), 0) != 0;
    }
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

// The contents in stretches, each told to the watch: the system's own copy
// reports nothing under Wine, and a person would wait minutes on a large
// file with a frozen panel. The read-only, hidden, system and archive bits
// come over as the system's copy brings them; alternate data streams do
// not. Returns ERROR_SUCCESS or the failure; ERROR_REQUEST_ABORTED when the
// watch's stop ended it. What was written is removed on any failure.
DWORD copy_in_stretches(const std::wstring& from, const std::wstring& temporary, const CopyWatch& watch)
{
    const HANDLE in = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return ::GetLastError();
    }
    BY_HANDLE_FILE_INFORMATION source{};
    if (!::GetFileInformationByHandle(in, &source)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(in);
        return error;
    }
    const HANDLE out = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError(); // an existing name: the caller takes the next one
        ::CloseHandle(in);
        return error;
    }
    std::vector<char> buffer(static_cast<std::size_t>(copy_stretch));
    std::uint64_t done = 0;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (got == 0) {
            break;
        }
        DWORD put = 0;
        if (!::WriteFile(out, buffer.data(), got, &put, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (put != got) {
            error = ERROR_WRITE_FAULT;
            break;
        }
        done += got;
        if (watch.stop.stop_requested()) {
            error = ERROR_REQUEST_ABORTED;
            break;
        }
        if (watch.progress) {
            watch.progress(done);
        }
    }
    ::CloseHandle(in);
    if (!::CloseHandle(out) && error == ERROR_SUCCESS) {
        error = ::GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        ::DeleteFileW(temporary.c_str());
        return error;
    }
    constexpr DWORD carried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((source.dwFileAttributes & carried) != 0) {
        ::SetFileAttributesW(temporary.c_str(), source.dwFileAttributes & carried);
    }
    return ERROR_SUCCESS;
}

} // namespace

bool out_of_space(const std::error_code& error)
{
    return error.category() == std::system_category() &&
           (error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL);
}

// Nothing is held for a background release here: deleting on Windows does
// not wait for the device.
void copy_file_into(const FileUtils::Folder& from_folder, const std::string& name, const FileUtils::Folder& to_folder,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease*, const CopyWatch* watch, ReplacementBatch* batch, Placement placement)
{
    const auto inside = [](const FileUtils::Folder& folder, const std::string& entry) {
        return folder.native() + L"\\" + FileUtils::to_path(entry).wstring();
    };
    const std::wstring from = inside(from_folder, name);
    const std::wstring to = inside(to_folder, target);
    // A reparse point at the destination is never written through: the
    // caller deletes it first, and a rename replaces the point itself.
    // The system's own copy: contents and attributes (the read-only bit).
    // A name left over by an interrupted run is never overwritten.
    std::wstring temporary;
    BOOL copied = FALSE;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100 && !copied; ++attempt) {
        temporary = inside(to_folder, temporary_copy_name());
        if (watch != nullptr) {
            error = copy_in_stretches(from, temporary, *watch);
            copied = error == ERROR_SUCCESS;
        } else {
            copied = ::CopyFileW(from.c_str(), temporary.c_str(), TRUE);
            error = copied ? ERROR_SUCCESS : ::GetLastError();
        }
        if (!copied && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (!copied) {
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            ::DeleteFileW(temporary.c_str());
        }
        if (error == ERROR_REQUEST_ABORTED && watch != nullptr && watch->stop.stop_requested()) {
            throw FileUtils::FsError(copy_stopped(), source, destination);
        }
        fail(error, source, destination);
    }
    copy_times(from, temporary);
    // The old copy goes aside (into the versions) only now that the new one is complete.
    if (batch != nullptr && to_folder.stat(target, false).kind == FileUtils::EntryKind::file) {
        if (!batch->set_aside(to_folder, target, source, destination, 0)) {
            ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(temporary.c_str());
            throw FileUtils::FsError(set_aside_refused(), source, destination);
        }
    }
    if (!replace_with(temporary, to, placement)) {
        error = ::GetLastError();
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temporary.c_str());
        fail(error, source, destination);
    }
}

bool copies_in_two_halves()
{
    return false; // the system's copy keeps its attributes only when made whole
}

TemporaryCopy copy_to_temporary(const FileUtils::Folder&, const std::string&, const FileUtils::Folder&,
                                const std::string& source, const std::string& destination, const CopyWatch*)
{
    throw FileUtils::FsError(std::make_error_code(std::errc::function_not_supported), source, destination);
}

void put_in_place(const FileUtils::Folder&, const TemporaryCopy&, const std::string&, const std::string& source,
                  const std::string& destination, StorageRelease*, ReplacementBatch*, Placement)
{
    throw FileUtils::FsError(std::make_error_code(std::errc::function_not_supported), source, destination);
}

} // namespace FileSync
