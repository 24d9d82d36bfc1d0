// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_drive.hpp"

#include <cstdio>
#include <string>

#include <windows.h>

namespace FileSync {

CopyLock::~CopyLock()
{
    release();
}

void CopyLock::release() noexcept
{
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
    }
    handle_ = nullptr;
    held_ = false;
}

CopyLock::Outcome CopyLock::take(const FileUtils::Folder& folder)
{
    if (holds(folder.identity())) {
        return Outcome::held;
    }
    release();
    if (!folder.identity().known) {
        return Outcome::unknown;
    }
    // A file cannot be locked without being made in the copy; a named
    // object can, and goes with the last handle on it, at the latest when
    // the process ends. The name is the folder's identity, not its path:
    // two paths to one folder (a mapped drive, a junction) meet here.
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\zembrill-copy-%016llx-%016llx",
                  static_cast<unsigned long long>(folder.identity().device),
                  static_cast<unsigned long long>(folder.identity().index));
    HANDLE handle = ::CreateMutexW(nullptr, FALSE, name);
    if (handle == nullptr) {
        return Outcome::unknown;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return Outcome::in_use;
    }
    handle_ = handle;
    id_ = folder.identity();
    held_ = true;
    return Outcome::held;
}

std::optional<std::uint64_t> free_bytes(const FileUtils::Folder& folder)
{
    std::wstring path = folder.native();
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(available.QuadPart);
}

} // namespace FileSync
