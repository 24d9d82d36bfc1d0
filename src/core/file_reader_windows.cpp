// SPDX-License-Identifier: Apache-2.0
#include "core/file_reader.hpp"

#include "core/utf8_path.hpp"

#include <windows.h>

namespace FileUtils {

FileReader::~FileReader()
{
    close();
}

FileReader::FileReader(FileReader &&other) noexcept : open_(other.open_), handle_(other.handle_)
{
    other.open_ = false;
    other.handle_ = nullptr;
}

FileReader &FileReader::operator=(FileReader &&other) noexcept
{
    if (this != &other) {
        close();
        open_ = other.open_;
        handle_ = other.handle_;
        other.open_ = false;
        other.handle_ = nullptr;
    }
    return *this;
}

void FileReader::close() noexcept
{
    if (open_) {
        ::CloseHandle(static_cast<HANDLE>(handle_));
    }
    open_ = false;
    handle_ = nullptr;
}

FileReader FileReader::open(const Folder &folder, const std::string &name, bool follow, std::error_code &error)
{
    FileReader reader;
    std::wstring path = folder.native();
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    path += to_path(name).wstring();
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return reader;
    }
    reader.open_ = true;
    reader.handle_ = handle;
    error.clear();
    return reader;
}

std::size_t FileReader::read(char *buffer, std::size_t size, std::error_code &error)
{
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::ReadFile(static_cast<HANDLE>(handle_), buffer, wanted, &got, nullptr)) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return 0;
    }
    error.clear();
    return got;
}

} // namespace FileUtils
