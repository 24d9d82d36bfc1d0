// SPDX-License-Identifier: Apache-2.0
#include "core/folder_listing.hpp"

#include "core/utf8_path.hpp"

#include <filesystem>
#include <windows.h>

namespace FileUtils {
namespace {

// The standard library here reports no symbolic links on Windows, where
// they are reparse points. A symbolic link counts as a link (not entered,
// deleted as itself); a directory junction does not and is entered.
bool is_link(const std::filesystem::directory_entry& entry)
{
    std::error_code ignored;
    const std::wstring name = entry.path().wstring();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return entry.is_symlink(ignored);
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return entry.is_symlink(ignored);
    }
    ::FindClose(search);
    return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

} // namespace

std::optional<FolderListing> list_folder(const std::string& path, std::error_code* error_out)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto failed = [&] {
        if (error_out != nullptr) {
            *error_out = error;
        }
        return std::nullopt;
    };
    fs::directory_iterator it(to_path(path), fs::directory_options::none, error);
    if (error) {
        return failed();
    }
    FolderListing listing;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            return failed();
        }
        std::string name;
        try {
            name = to_utf8(it->path().filename());
        } catch (const fs::filesystem_error&) {
            continue;
        }
        std::error_code ignored;
        ListedEntry entry{std::move(name), is_link(*it)};
        // A dangling link or an entry that vanished since the listing is no folder.
        if (it->is_directory(ignored)) {
            listing.folders.push_back(std::move(entry));
        } else {
            listing.files.push_back(std::move(entry));
        }
    }
    if (error) {
        return failed();
    }
    return listing;
}

} // namespace FileUtils
