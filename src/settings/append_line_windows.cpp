// SPDX-License-Identifier: Apache-2.0
#include "settings/append_line.hpp"

#include "core/wide_text.hpp"

#include <windows.h>

namespace FileUtils {

std::error_code append_line(const std::string& path, std::string_view text)
{
    const HANDLE file = ::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    // Every writer takes the whole file's lock, then writes at the end as
    // it finds it: an append of the system's own (FILE_APPEND_DATA) is one
    // piece on Windows, yet not under Wine, and the lock holds on both.
    OVERLAPPED whole{};
    std::error_code error;
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
    } else {
        LARGE_INTEGER end{};
        DWORD written = 0;
        if (!::SetFilePointerEx(file, end, nullptr, FILE_END) ||
            !::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            error = {static_cast<int>(::GetLastError()), std::system_category()};
        } else if (written != text.size()) {
            error = std::make_error_code(std::errc::no_space_on_device);
        }
        OVERLAPPED unlock{};
        ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &unlock);
    }
    if (!::CloseHandle(file) && !error) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
    }
    return error;
}

} // namespace FileUtils
