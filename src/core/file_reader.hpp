// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"

#include <cstddef>
#include <system_error>

namespace FileUtils {

// A file of an open folder held open for reading, front to back: what the
// check by contents reads both sides with.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // `follow`: a link there is read as the file it names; else it fails to open.
    static FileReader open(const Folder& folder, const std::string& name, bool follow, std::error_code& error);

    explicit operator bool() const { return open_; }
    // Up to `size` bytes; 0 at the end (or with `error` set).
    std::size_t read(char* buffer, std::size_t size, std::error_code& error);

private:
    void close() noexcept;

    bool open_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace FileUtils
