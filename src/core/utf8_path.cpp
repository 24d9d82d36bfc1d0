#include "core/utf8_path.hpp"

namespace FileUtils {

std::filesystem::path to_path(std::string_view utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
    // POSIX names are bytes; keep them as they are, valid UTF-8 or not.
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string to_utf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
#else
    return path.native();
#endif
}

} // namespace FileUtils
