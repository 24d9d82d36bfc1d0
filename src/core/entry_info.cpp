#include "core/entry_info.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

namespace FileUtils {
namespace {

// Folder items carry a trailing separator ("Photos/"): the C runtime's stat
// on Windows refuses it, and lstat on POSIX would follow a link through it.
// A drive root ("C:\\") keeps its own.
std::string without_trailing_separators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || (path.back() == '\\' && native_style == PathStyle::windows)) &&
           !(native_style == PathStyle::windows && path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}

bool is_not_found(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

#ifdef _WIN32
using StatBuffer = struct _stat64;
#else
using StatBuffer = struct stat;
#endif

// What a stat told, or why it told nothing (errno is the failure's).
EntryInfo stat_answer(int failed, const StatBuffer& st)
{
    EntryInfo info;
    if (failed != 0) {
        const int error = errno;
        if (!is_not_found(error)) {
            info.presence = Presence::unknown;
            info.error = std::error_code(error, std::generic_category());
        }
        return info;
    }
    info.presence = Presence::present;
#ifdef _WIN32
    info.folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
    info.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    info.folder = S_ISDIR(st.st_mode);
    info.regular = S_ISREG(st.st_mode);
#endif
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

std::uint64_t present_size(const EntryInfo& info, const std::string& path)
{
    if (info.presence == Presence::present) {
        return info.size;
    }
    const std::error_code error =
        info.presence == Presence::absent ? std::make_error_code(std::errc::no_such_file_or_directory) : info.error;
    throw FsError(error, path);
}

} // namespace

EntryInfo query_entry(const std::string& path)
{
    StatBuffer st {};
#ifdef _WIN32
    const int failed = ::_wstat64(to_path(without_trailing_separators(path)).wstring().c_str(), &st);
#else
    const int failed = ::stat(path.c_str(), &st);
#endif
    EntryInfo info = stat_answer(failed, st);
    // "x/" asks for a folder. POSIX answers so itself; Windows drops the
    // separator and would call a file x present.
    if (info.presence == Presence::present && !info.folder && without_trailing_separators(path) != path) {
        return EntryInfo{};
    }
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

bool is_link_or_junction(const std::string& path)
{
    const std::string entry = without_trailing_separators(path);
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(to_path(entry).wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    struct stat st {};
    return ::lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
#endif
}

bool same_file(const std::string& first, const std::string& second)
{
#ifdef _WIN32
    (void)first;
    (void)second;
    return false;
#else
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}

std::uint64_t entry_size(const std::string& path)
{
    return present_size(query_entry(path), path);
}

FolderHandle::FolderHandle(std::string path) : path_(std::move(path)) {}

FolderHandle::~FolderHandle()
{
#ifndef _WIN32
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

EntryInfo FolderHandle::query(const std::string& name) const
{
#ifndef _WIN32
    if (!opened_) {
        opened_ = true;
        fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ >= 0) {
        StatBuffer st {};
        const int failed = ::fstatat(fd_, name.c_str(), &st, 0);
        return stat_answer(failed, st);
    }
#endif
    return query_entry(join_path(path_, name));
}

std::uint64_t FolderHandle::size(const std::string& name) const
{
    const EntryInfo info = query(name);
    return info.presence == Presence::present ? info.size : present_size(info, join_path(path_, name));
}

} // namespace FileUtils
