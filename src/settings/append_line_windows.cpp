// SPDX-License-Identifier: Apache-2.0
#include "settings/append_line.hpp"

#include "core/wide_text.hpp"

#include <windows.h>

namespace FileUtils {

std::error_code append_line(const std::string& path, std::string_view text)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as the system finds it, in one piece.
    const HANDLE file = ::CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    std::error_code error;
    DWORD written = 0;
    if (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
    } else if (written != text.size()) {
        error = std::make_error_code(std::errc::no_space_on_device);
    }
    if (!::CloseHandle(file) && !error) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
    }
    return error;
}

} // namespace FileUtils
