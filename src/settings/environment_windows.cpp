#include "settings/config_location.hpp"

#include <cstdlib>

#include <windows.h>

namespace FileUtils {

// Read as UTF-16 and carried as UTF-8: a profile folder named "Zoé" stays
// itself whatever the code page.
std::optional<std::string> environment_variable(const std::string& name)
{
    const int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring wide_name(static_cast<std::size_t>(wide_size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide_name.data(), wide_size);
    const wchar_t* value = ::_wgetenv(wide_name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, value, -1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace FileUtils
