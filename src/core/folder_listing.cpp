/*
 * Lists a folder's immediate entries through std::filesystem, sorting each into folders or files
 * with links followed and keeping iteration order within each list. A failure at opening or midway
 * yields nullopt, not a partial listing.
 */
#include "core/folder_listing.hpp"

#include "core/utf8_path.hpp"

#include <filesystem>

namespace FileUtils {

std::optional<FolderListing> list_folder(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(to_path(path), fs::directory_options::none, error);
    if (error) {
        return std::nullopt;
    }
    FolderListing listing;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        std::error_code ignored;
        ListedEntry entry{to_utf8(it->path().filename()), it->is_symlink(ignored)};
        // A dangling link or an entry that vanished since the listing is no folder.
        if (it->is_directory(ignored)) {
            listing.folders.push_back(std::move(entry));
        } else {
            listing.files.push_back(std::move(entry));
        }
    }
    // A failed increment turns the iterator into the end iterator, which ends the loop like a
    // finished listing; only the error tells them apart.
    if (error) {
        return std::nullopt;
    }
    return listing;
}

} // namespace FileUtils
