// SPDX-License-Identifier: Apache-2.0
#include "core/folder.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"

#include <filesystem>
#include <utility>
#include <windows.h>

namespace FileUtils {
namespace {

// Windows has no descriptor-relative calls in its documented API: a folder
// here is its full long path, checked when opened, and every operation names
// the entry below it. The "\\?\" form lifts the 260-character limit.
std::error_code system_error(DWORD code)
{
    return {static_cast<int>(code), std::system_category()};
}

std::error_code last_error()
{
    return system_error(::GetLastError());
}

// Only these two say that nothing is there. Any other failure of a question
// (a device error, a drive that is not ready, a share that does not answer)
// is an error, never an absence: an absent left entry has its copy deleted.
bool not_found(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

std::wstring long_path(const std::string& path, std::error_code& error)
{
    std::wstring wide = to_path(path).wstring();
    if (wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        error = last_error();
        return {};
    }
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    full.resize(written);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        full.pop_back();
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::wstring child(const std::wstring& folder, const std::string& name)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    return path + to_path(name).wstring();
}

// Any reparse point (a link, a junction, a mount point) is a link here: it
// is asked about as itself, never entered on the right.
EntryKind kind_of(DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return EntryKind::link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::folder;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return EntryKind::other;
    }
    return EntryKind::file;
}

// A file time (100 ns steps since 1601) as whole seconds since 1970, rounded down.
std::int64_t seconds_since_1970(const FILETIME& time)
{
    constexpr std::int64_t steps_to_1970 = 116444736000000000;
    constexpr std::int64_t steps_a_second = 10000000;
    const std::int64_t steps =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        steps_to_1970;
    return steps >= 0 ? steps / steps_a_second : -((-steps + steps_a_second - 1) / steps_a_second);
}

// One handle, one question: kind, size and identity at once.
EntryStat ask(const std::wstring& path, bool follow)
{
    EntryStat answer;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (!not_found(code)) {
            answer.error = system_error(code);
        }
        return answer;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    if (!known) {
        answer.error = system_error(code);
        return answer;
    }
    answer.kind = kind_of(info.dwFileAttributes);
    if (answer.kind == EntryKind::link && follow) {
        answer.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
    }
    answer.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (answer.kind == EntryKind::folder) {
        answer.size = 0;
    }
    answer.mtime = seconds_since_1970(info.ftLastWriteTime);
    answer.id = {info.dwVolumeSerialNumber,
                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    return answer;
}

// Whether the folder is the root of its volume ("C:\", a share, a volume
// mounted in a folder): the only folders whose listing has no "." entry.
bool volume_root(const std::wstring& folder)
{
    std::wstring volume(folder.size() + 2, L'\0');
    if (!::GetVolumePathNameW(folder.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
        return false;
    }
    volume.resize(::wcslen(volume.c_str()));
    std::wstring mine = folder;
    while (!mine.empty() && mine.back() == L'\\') {
        mine.pop_back();
    }
    while (!volume.empty() && volume.back() == L'\\') {
        volume.pop_back();
    }
    return ::CompareStringOrdinal(mine.c_str(), static_cast<int>(mine.size()), volume.c_str(),
                                  static_cast<int>(volume.size()), TRUE) == CSTR_EQUAL;
}

// A deletion the system said yes to is done only when the name no longer
// answers as an entry. Wine deletes on the last close of the handle it
// opened for the deletion and drops that unlink's error (a read-only
// drive, a failing one): the name then answers as before, and the deletion
// failed. A name that answers with an error (Windows: a deletion pending
// until another program closes the file) is on its way out.
std::error_code removal_done(const std::wstring& path, BOOL removed)
{
    if (!removed) {
        return last_error();
    }
    const EntryStat after = ask(path, false);
    if (after.kind != EntryKind::missing) {
        return make_error_code(RunErrc::not_removed);
    }
    return {};
}

// Windows refuses to delete a read-only entry, which Linux deletes.
void clear_read_only(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

void opened(const std::wstring& native, bool follow, std::error_code& error, Identity& identity)
{
    const EntryStat answer = ask(native, follow);
    if (answer.kind == EntryKind::folder) {
        identity = answer.id;
        error.clear();
    } else if (answer.kind == EntryKind::link) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    } else if (answer.kind == EntryKind::missing) {
        error = answer.error ? answer.error : std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        error = std::make_error_code(std::errc::not_a_directory);
    }
}

} // namespace

Folder::~Folder()
{
    close();
}

// A volume mounted in a folder is a reparse point, never entered on the
// right; what is left to tell is another volume reached some other way.
bool Folder::mounted_below(const Folder& parent) const
{
    return identity_.device != parent.identity_.device;
}

Folder Folder::duplicate(std::error_code& error) const
{
    Folder copy;
    copy.path_ = path_;
    copy.identity_ = identity_;
    copy.native_ = native_;
    copy.open_ = open_;
    error.clear();
    return copy;
}

Folder::Folder(Folder&& other) noexcept
    : open_(std::exchange(other.open_, false)),
      path_(std::move(other.path_)),
      identity_(other.identity_),
      native_(std::move(other.native_))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        open_ = std::exchange(other.open_, false);
        path_ = std::move(other.path_);
        identity_ = other.identity_;
        native_ = std::move(other.native_);
    }
    return *this;
}

void Folder::close() noexcept
{
    open_ = false;
}

Folder Folder::open(const std::string& path, bool follow, std::error_code& error)
{
    Folder folder;
    folder.path_ = path;
    std::wstring native = long_path(path, error);
    if (native.empty()) {
        return folder;
    }
    opened(native, follow, error, folder.identity_);
    if (!error) {
        folder.native_ = std::move(native);
        folder.open_ = true;
    }
    return folder;
}

Folder Folder::open_child(const std::string& name, bool follow, std::string display, std::error_code& error) const
{
    note_entry_question();
    Folder folder;
    folder.path_ = std::move(display);
    std::wstring native = child(native_, name);
    opened(native, follow, error, folder.identity_);
    if (!error) {
        folder.native_ = std::move(native);
        folder.open_ = true;
    }
    return folder;
}

std::error_code Folder::list(std::vector<NamedEntry>& entries) const
{
    entries.clear();
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(child(native_, "*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // "Nothing matches" is an empty folder only at a volume's root: any
        // other folder lists "." and "..", so a listing without them is one
        // the system could not make (Wine answers so when it cannot open
        // the folder for reading).
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            return volume_root(native_) ? std::error_code() : std::make_error_code(std::errc::io_error);
        }
        return system_error(code);
    }
    std::error_code error;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        std::string text;
        try {
            text = to_utf8(std::filesystem::path(name));
        } catch (const std::exception&) {
            continue; // an unpaired surrogate: no call could name it again
        }
        NamedEntry entry{std::move(text), kind_of(found.dwFileAttributes)};
        // The listing's size: no handle per file is needed to compare sizes.
        if (entry.kind == EntryKind::file) {
            entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            entry.sized = true;
            entry.mtime = seconds_since_1970(found.ftLastWriteTime);
        }
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        error = system_error(code);
        entries.clear();
    }
    ::FindClose(search);
    return error;
}

EntryStat Folder::stat(const std::string& name, bool follow) const
{
    note_entry_question();
    return ask(child(native_, name), follow);
}

std::error_code Folder::make_folder(const std::string& name) const
{
    return ::CreateDirectoryW(child(native_, name).c_str(), nullptr) ? std::error_code() : last_error();
}

std::error_code Folder::remove_file(const std::string& name) const
{
    const std::wstring path = child(native_, name);
    clear_read_only(path);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A link or junction to a folder is itself a folder entry to the system.
    const bool folder_point = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return removal_done(path, folder_point ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()));
}

std::error_code Folder::remove_folder(const std::string& name) const
{
    const std::wstring path = child(native_, name);
    clear_read_only(path);
    return removal_done(path, ::RemoveDirectoryW(path.c_str()));
}

std::error_code Folder::rename(const std::string& from, const std::string& to) const
{
    return ::MoveFileExW(child(native_, from).c_str(), child(native_, to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? std::error_code()
               : last_error();
}

// Without MOVEFILE_COPY_ALLOWED the system never copies: a move to another
// volume fails, and an entry already at `to` is never replaced.
std::error_code Folder::move_to(const std::string& from, const Folder& into, const std::string& to) const
{
    return ::MoveFileExW(child(native_, from).c_str(), child(into.native_, to).c_str(), 0) ? std::error_code()
                                                                                            : last_error();
}

bool Folder::same_mount(const Folder& other) const
{
    return identity_.device == other.identity_.device;
}

// The volume's buffers go to the device when the system lets this process
// open the volume (an administrator); otherwise the copies stay with the
// system's lazy writer, and nothing is claimed: never an error.
std::error_code Folder::sync_file_system() const
{
    const std::wstring& path = native_;
    // "\\?\C:\..." names the volume "\\.\C:".
    if (path.size() < 6 || path.rfind(LR"(\\?\)", 0) != 0 || path[5] != L':') {
        return {};
    }
    const std::wstring volume = LR"(\\.\)" + path.substr(4, 2);
    const HANDLE handle = ::CreateFileW(volume.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    // Best effort: a volume that refuses the flush (some drivers, Wine) is
    // left to the lazy writer, as one the process could not open.
    ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return {};
}

Identity identity_of(const std::string& path)
{
    std::error_code error;
    const std::wstring native = long_path(path, error);
    return native.empty() ? Identity{} : ask(native, true).id;
}

} // namespace FileUtils
