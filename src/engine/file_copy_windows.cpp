// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <windows.h>

namespace FileSync {
namespace {

[[noreturn]] void fail(const std::error_code& error, const std::string& source, const std::string& destination)
{
    throw FileUtils::FsError(error, source, destination);
}

std::error_code system_error(DWORD code)
{
    return {static_cast<int>(code), std::system_category()};
}

std::error_code last_error()
{
    return system_error(::GetLastError());
}

bool name_taken(const std::error_code& error)
{
    return error == system_error(ERROR_FILE_EXISTS) || error == system_error(ERROR_ALREADY_EXISTS);
}

std::error_code changed_while_copied()
{
    return FileUtils::make_error_code(FileUtils::RunErrc::changed_while_copied);
}

// What the source is, asked of the handle the copy reads: its size and
// times before the copy are what the copy must hold, and the same answer
// after it says nothing moved meanwhile.
struct Measure {
    std::uint64_t size = 0;
    FILETIME access{};
    FILETIME write{};
    LARGE_INTEGER change{}; // any change to the file, its contents or its attributes
    DWORD attributes = 0;
};

bool same_time(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

std::error_code measure(HANDLE handle, Measure& measured)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        return last_error();
    }
    measured.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    measured.access = info.ftLastAccessTime;
    measured.write = info.ftLastWriteTime;
    measured.change = basic.ChangeTime;
    measured.attributes = info.dwFileAttributes;
    return {};
}

// The source still the file that was measured: same size, same last write
// and change times (the access time moves with the copy's own reading).
std::error_code unchanged_since(HANDLE handle, const Measure& before)
{
    Measure now;
    if (const std::error_code error = measure(handle, now)) {
        return error;
    }
    const bool same = now.size == before.size && same_time(now.write, before.write) &&
                      now.change.QuadPart == before.change.QuadPart;
    return same ? std::error_code() : changed_while_copied();
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (*this) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // A written file's close is checked: a failure there is the copy's.
    std::error_code close()
    {
        const BOOL closed = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return closed ? std::error_code() : last_error();
    }

private:
    HANDLE handle_;
};

// The source's access and modification times, as measured, carried over; a
// file system that refuses them does not make the copy fail: the answer
// says whether they were kept.
bool copy_times(HANDLE target, const Measure& source)
{
    return ::SetFileTime(target, nullptr, &source.access, &source.write) != 0;
}

// Puts a copy that is to replace an older one on the device before it takes
// the old one's place: a power cut after the rename must find the new copy
// whole, the old one being gone. A read-only copy (the system's copy brings
// the bit over) is opened for writing with its bit cleared for the while.
std::error_code put_on_device(const std::wstring& temporary)
{
    const DWORD attributes = ::GetFileAttributesW(temporary.c_str());
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only) {
        ::SetFileAttributesW(temporary.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    std::error_code error = file ? std::error_code() : last_error();
    if (!error && !::FlushFileBuffers(file.get())) {
        error = last_error();
    }
    if (file) {
        const std::error_code closed = file.close();
        error = error ? error : closed;
    }
    if (read_only) {
        ::SetFileAttributesW(temporary.c_str(), attributes);
    }
    return error;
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
// file with a frozen panel. Exactly the measured size is read: a source
// that ends before it, or goes on after it, changed while it was copied.
// The read-only, hidden, system and archive bits come over as the system's
// copy brings them; alternate data streams do not. The temporary file is
// created new (an existing name is the caller's to skip) and, on any
// failure here, removed.
std::error_code copy_in_stretches(HANDLE in, const Measure& measured, const std::wstring& temporary,
                                  const CopyWatch& watch, bool replaces, bool& time_kept)
{
    Handle out(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!out) {
        return last_error();
    }
    std::vector<char> buffer(static_cast<std::size_t>(copy_stretch));
    std::uint64_t done = 0;
    std::error_code error;
    for (;;) {
        const std::uint64_t left = measured.size - done;
        // Past the measured size, one byte more is asked for: there should be none.
        const DWORD want = left == 0 ? 1 : static_cast<DWORD>(std::min<std::uint64_t>(left, buffer.size()));
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), want, &got, nullptr)) {
            error = last_error();
            break;
        }
        if (got == 0 || left == 0) {
            if (got != 0 || left != 0) {
                error = changed_while_copied(); // it ended early, or went on
            }
            break;
        }
        DWORD put = 0;
        if (!::WriteFile(out.get(), buffer.data(), got, &put, nullptr)) {
            error = last_error();
            break;
        }
        if (put != got) {
            error = system_error(ERROR_WRITE_FAULT);
            break;
        }
        done += got;
        if (watch.stop.stop_requested()) {
            error = copy_stopped();
            break;
        }
        if (watch.progress) {
            watch.progress(done);
        }
    }
    if (!error) {
        error = unchanged_since(in, measured);
    }
    if (!error) {
        time_kept = copy_times(out.get(), measured);
        if (replaces && !::FlushFileBuffers(out.get())) {
            error = FileUtils::not_on_device(last_error()); // the run ends on it, not this copy alone
        }
    }
    const std::error_code closed = out.close();
    error = error ? error : closed;
    if (error) {
        ::DeleteFileW(temporary.c_str());
        return error;
    }
    constexpr DWORD carried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((measured.attributes & carried) != 0) {
        ::SetFileAttributesW(temporary.c_str(), measured.attributes & carried);
    }
    return {};
}

// The system's own copy (contents and attributes, the read-only bit), then
// judged as the copy in stretches judges itself: the copy holds the measured
// size and the source did not move meanwhile. Removed on any failure but
// an existing name.
std::error_code copy_by_system(HANDLE in, const Measure& measured, const std::wstring& from,
                               const std::wstring& temporary, bool replaces, bool& time_kept)
{
    if (!::CopyFileW(from.c_str(), temporary.c_str(), TRUE)) {
        const std::error_code error = last_error();
        if (!name_taken(error)) { // an existing name is someone else's file
            ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(temporary.c_str());
        }
        return error;
    }
    WIN32_FILE_ATTRIBUTE_DATA copied{};
    std::error_code error;
    if (!::GetFileAttributesExW(temporary.c_str(), GetFileExInfoStandard, &copied)) {
        error = last_error();
    } else if (((static_cast<std::uint64_t>(copied.nFileSizeHigh) << 32) | copied.nFileSizeLow) != measured.size) {
        error = changed_while_copied();
    } else {
        error = unchanged_since(in, measured);
    }
    if (!error) {
        Handle times(::CreateFileW(temporary.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        time_kept = times && copy_times(times.get(), measured);
    }
    if (!error && replaces) {
        error = put_on_device(temporary);
    }
    if (error) {
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temporary.c_str());
    }
    return error;
}

// A temporary name is never the target's own (a left file may be named like
// one): the system matches names without case.
bool same_name(const std::string& a, const std::string& b)
{
    const std::wstring wa = FileUtils::to_path(a).wstring();
    const std::wstring wb = FileUtils::to_path(b).wstring();
    return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                  TRUE) == CSTR_EQUAL;
}

} // namespace


// Nothing is held for a background release here: deleting on Windows does
// not wait for the device.
bool copy_file_into(const FileUtils::Folder& from_folder, const std::string& name, const FileUtils::Folder& to_folder,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease*, const CopyWatch* watch, ReplacementBatch* batch, Placement placement)
{
    const auto inside = [](const FileUtils::Folder& folder, const std::string& entry) {
        return folder.native() + L"\\" + FileUtils::to_path(entry).wstring();
    };
    const std::wstring from = inside(from_folder, name);
    const std::wstring to = inside(to_folder, target);
    // The source is measured on the handle that stays open for the whole
    // copy; what the copy holds is judged against that.
    Handle in(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) {
        fail(last_error(), source, destination);
    }
    Measure measured;
    if (const std::error_code error = measure(in.get(), measured)) {
        fail(error, source, destination);
    }
    // Whether an older copy is there decides whether the new one goes on
    // the device first; when that cannot be asked, nothing is replaced unseen.
    const FileUtils::EntryStat old = to_folder.stat(target, false);
    if (old.kind == FileUtils::EntryKind::missing && old.error) {
        fail(old.error, source, destination);
    }
    const bool replaces = placement == Placement::replace && old.kind == FileUtils::EntryKind::file;
    // A reparse point at the destination is never written through: the
    // caller deletes it first, and a rename replaces the point itself.
    // A name left over by an interrupted run is never overwritten.
    std::wstring temporary;
    bool time_kept = false;
    std::error_code error = system_error(ERROR_FILE_EXISTS);
    for (int attempt = 0; attempt < 100 && name_taken(error); ++attempt) {
        const std::string temporary_name = temporary_copy_name();
        if (same_name(temporary_name, target)) {
            continue;
        }
        temporary = inside(to_folder, temporary_name);
        error = watch != nullptr ? copy_in_stretches(in.get(), measured, temporary, *watch, replaces, time_kept)
                                 : copy_by_system(in.get(), measured, from, temporary, replaces, time_kept);
    }
    if (error) {
        fail(error, source, destination);
    }
    // The old copy goes aside (into the versions) only now that the new one is complete.
    if (batch != nullptr && old.kind == FileUtils::EntryKind::file) {
        if (!batch->set_aside(to_folder, target, source, destination, 0)) {
            ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(temporary.c_str());
            fail(set_aside_refused(), source, destination);
        }
    }
    if (!replace_with(temporary, to, placement)) {
        error = last_error();
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temporary.c_str());
        fail(error, source, destination);
    }
    return time_kept;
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
