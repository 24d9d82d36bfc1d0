// SPDX-License-Identifier: Apache-2.0
#include "unreadable_file.hpp"

#include "core/utf8_path.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

class HeldFile : public UnreadableFile {
public:
    explicit HeldFile(HANDLE handle) : handle_(handle) {}
    ~HeldFile() override { ::CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE handle_;
};

} // namespace

std::unique_ptr<UnreadableFile> make_unreadable_file(const std::string& path)
{
    // No sharing at all: any other open of the file fails while it is held.
    const HANDLE handle = ::CreateFileW(FileUtils::to_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    const char content[] = "held";
    DWORD written = 0;
    ::WriteFile(handle, content, sizeof content - 1, &written, nullptr);
    return std::make_unique<HeldFile>(handle);
}

} // namespace zembrill_test
