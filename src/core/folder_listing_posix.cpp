// SPDX-License-Identifier: Apache-2.0
#include "core/folder_listing.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace FileUtils {
namespace {

// What an entry is, from the listing's own type where the file system gives
// one; a link is followed to classify it, as every existence test does.
ListedEntry classify(int folder, const dirent& entry, bool& is_folder)
{
    ListedEntry listed{entry.d_name, entry.d_type == DT_LNK};
    is_folder = entry.d_type == DT_DIR;
    struct stat st {};
    if (entry.d_type == DT_UNKNOWN && ::fstatat(folder, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        listed.link = S_ISLNK(st.st_mode);
        is_folder = S_ISDIR(st.st_mode);
    }
    // A dangling link or an entry that vanished since the listing is no folder.
    if (listed.link) {
        is_folder = ::fstatat(folder, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    return listed;
}

} // namespace

// Straight from readdir, its entry types sparing a stat per entry: building
// a path object for every name cost as much as the listing itself.
std::optional<FolderListing> list_folder(const std::string& path, std::error_code* error_out)
{
    const auto failed = [&](int error) -> std::optional<FolderListing> {
        if (error_out != nullptr) {
            *error_out = std::error_code(error, std::generic_category());
        }
        return std::nullopt;
    };
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (!folder) {
        return failed(errno);
    }
    FolderListing listing;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) {
                return failed(errno);
            }
            return listing;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool is_folder = false;
        ListedEntry listed = classify(::dirfd(folder.get()), *entry, is_folder);
        (is_folder ? listing.folders : listing.files).push_back(std::move(listed));
    }
}

} // namespace FileUtils
