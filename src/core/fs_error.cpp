#include "core/fs_error.hpp"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace FileUtils {
namespace {

std::string describe(const std::error_code& code, const std::string& path, const std::string& other_path)
{
    std::string text = "[Errno " + std::to_string(code.value()) + "] " + code.message();
    if (!path.empty()) {
        text += ": '" + path + "'";
    }
    if (!other_path.empty()) {
        text += " -> '" + other_path + "'";
    }
    return text;
}

} // namespace

FsError::FsError(std::error_code code, std::string path, std::string other_path)
    : std::runtime_error(describe(code, path, other_path)),
      code_(code),
      path_(std::move(path)),
      other_path_(std::move(other_path))
{
}

std::error_code last_system_error()
{
#ifdef _WIN32
    return {static_cast<int>(::GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

} // namespace FileUtils
