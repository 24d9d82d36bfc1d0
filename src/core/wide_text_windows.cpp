// SPDX-License-Identifier: Apache-2.0
#include "core/wide_text.hpp"

#include <windows.h>

namespace FileUtils {

// Converts between UTF-8 and UTF-16 with two system calls each: the first, given no buffer,
// returns the length needed, and the second fills a string of that size. The exact form adds a
// flag that makes the system refuse what from_wide would replace.
std::wstring to_wide(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The size is passed explicitly, so no terminator is counted: "é" goes in as 2 bytes and gives
    // a length of 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
    return result;
}

std::string from_wide(std::wstring_view utf16)
{
    if (utf16.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

std::optional<std::string> from_wide_exact(std::wstring_view utf16)
{
    // Answered apart because the call returns 0 for empty input, which the test below would take
    // for a lone surrogate.
    if (utf16.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(utf16.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length == 0) {
        return std::nullopt;
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

} // namespace FileUtils
