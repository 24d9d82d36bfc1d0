#include "core/entry_info.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>

namespace FileUtils {
namespace {

#ifdef _WIN32
// The C runtime's stat refuses "C:\dir\" with its trailing separator, which
// every folder item ("Photos/") carries; a drive root keeps its own.
std::wstring stat_name(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\') &&
           !(trimmed.size() == 3 && trimmed[1] == ':')) {
        trimmed.pop_back();
    }
    return to_path(trimmed).wstring();
}
#endif

bool is_not_found(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

EntryInfo query_entry(const std::string& path)
{
    EntryInfo info;
#ifdef _WIN32
    struct _stat64 st {};
    const int failed = ::_wstat64(stat_name(path).c_str(), &st);
    const auto mode = st.st_mode;
    const bool folder = (mode & _S_IFMT) == _S_IFDIR;
    const bool regular = (mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st {};
    const int failed = ::stat(path.c_str(), &st);
    const bool folder = S_ISDIR(st.st_mode);
    const bool regular = S_ISREG(st.st_mode);
#endif
    if (failed != 0) {
        const int error = errno;
        if (!is_not_found(error)) {
            info.presence = Presence::unknown;
            info.error = std::error_code(error, std::generic_category());
        }
        return info;
    }
    info.presence = Presence::present;
    info.folder = folder;
    info.regular = regular;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

bool exists(const std::string& path)
{
    return query_entry(path).presence == Presence::present;
}

bool is_directory(const std::string& path)
{
    return query_entry(path).folder;
}

bool is_regular_file(const std::string& path)
{
    return query_entry(path).regular;
}

bool is_symlink(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(to_path(path), error));
}

std::uint64_t entry_size(const std::string& path)
{
    const EntryInfo info = query_entry(path);
    if (info.presence == Presence::present) {
        return info.size;
    }
    const std::error_code error =
        info.presence == Presence::absent ? std::make_error_code(std::errc::no_such_file_or_directory) : info.error;
    throw FsError(error, path);
}

} // namespace FileUtils
