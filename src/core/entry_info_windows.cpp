// SPDX-License-Identifier: Apache-2.0
#include "core/entry_info.hpp"

#include "core/entry_stat.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace FileUtils {

EntryInfo detail::stat_path(const std::string& path)
{
    struct _stat64 st {};
    EntryInfo info;
    // The C runtime's stat refuses a trailing separator.
    if (::_wstat64(to_path(without_trailing_separators(path)).wstring().c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            info.presence = Presence::unknown;
            info.error = std::error_code(error, std::generic_category());
        }
        return info;
    }
    info.presence = Presence::present;
    info.folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
    info.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

bool is_link_or_junction(const std::string& path)
{
    const std::string entry = detail::without_trailing_separators(path);
    const DWORD attributes = ::GetFileAttributesW(to_path(entry).wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The system gives no device and inode here.
bool same_file(const std::string&, const std::string&)
{
    return false;
}

FolderHandle::~FolderHandle() = default;

// No descriptor-relative stat here: each name is asked by its joined path.
EntryInfo FolderHandle::query(const std::string& name) const
{
    return query_entry(join_path(path_, name));
}

} // namespace FileUtils
