// SPDX-License-Identifier: Apache-2.0
#include "core/entry_info.hpp"

#include "core/entry_stat.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"

#include <utility>

namespace FileUtils {

namespace detail {

// Folder items carry a trailing separator ("Photos/"): the C runtime's stat
// on Windows refuses it, and lstat on POSIX would follow a link through it.
std::string without_trailing_separators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || (path.back() == '\\' && native_style == PathStyle::windows)) &&
           !(native_style == PathStyle::windows && path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}

void throw_absent(const EntryInfo& info, const std::string& path)
{
    const std::error_code error =
        info.presence == Presence::absent ? std::make_error_code(std::errc::no_such_file_or_directory) : info.error;
    throw FsError(error, path);
}

} // namespace detail

EntryInfo query_entry(const std::string& path)
{
    const EntryInfo info = detail::stat_path(path);
    // "x/" asks for a folder. POSIX answers so itself; Windows drops the
    // separator and would call a file x present.
    if (info.presence == Presence::present && !info.folder && detail::without_trailing_separators(path) != path) {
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

std::uint64_t entry_size(const std::string& path)
{
    const EntryInfo info = query_entry(path);
    if (info.presence != Presence::present) {
        detail::throw_absent(info, path);
    }
    return info.size;
}

FolderHandle::FolderHandle(std::string path) : path_(std::move(path)) {}

std::uint64_t FolderHandle::size(const std::string& name) const
{
    const EntryInfo info = query(name);
    if (info.presence != Presence::present) {
        detail::throw_absent(info, join_path(path_, name));
    }
    return info.size;
}

} // namespace FileUtils
