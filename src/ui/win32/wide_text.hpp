#pragma once

#include <string>
#include <string_view>

// The one crossing between the logic's UTF-8 and the UTF-16 of the Win32
// calls. Invalid sequences become U+FFFD; nothing goes through a code page.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view utf16);
